// Changes of the terminal's character attributes, combined into one SGR sequence where they can be.
#include "platform/terminal/terminal_pen.h"

#include <array>
#include <string>
#include <utility>

#include "platform/terminal/terminal_charset.h"
#include "platform/terminal/terminal_output.h"

namespace platform::terminal::pen {

// Tracks the style the terminal writes with and sends only what a wanted one needs. Set gathers
// the missing renditions in a Sequence, sends them and records the style. When the current style
// is not known, as after Init, or something must be taken away, it starts from a reset and sends
// the whole style again.
CellStyle current{};
bool known = false;

namespace {

using output::caps;
using output::Rendition;

constexpr int kOwnColour = -1;

constexpr std::array<std::pair<bool CellStyle::*, Rendition output::Capabilities::*>, 4> kAttributes{{
    {&CellStyle::bold, &output::Capabilities::bold},
    {&CellStyle::blink, &output::Capabilities::blink},
    {&CellStyle::reverse, &output::Capabilities::reverse},
    {&CellStyle::underline, &output::Capabilities::underline},
}};

// SGR parameters gathered into one sequence; a rendition without a parameter goes out on its own.
struct Sequence {
  output::Piece parameters;

  void Add(const Rendition& rendition) {
    if (rendition.parameter.empty()) {
      // What was gathered goes out first, so that the terminal gets the renditions in the order
      // they were added.
      Close();
      output::Put(rendition.sequence);
      return;
    }
    if (parameters.length > 0) parameters.Add(";");
    parameters.Add(rendition.parameter);
  }

  void Close() {
    if (parameters.length == 0) return;
    output::Put("\x1b[");
    if (parameters.View() != "0") output::Put(parameters.View());  // SGR's default is 0
    output::Put("m");
    // Parameters added after a lone rendition then start a new sequence, without a leading
    // semicolon.
    parameters.length = 0;
  }
};

// Only SGR 0 takes an attribute or a colour away.
bool TakesAway(const CellStyle& style) {
  for (const auto& [flag, rendition] : kAttributes) {
    if (current.*flag && !(style.*flag)) return true;
  }
  // Going from colour 4 to 2 takes nothing away; going from 4 to kOwnColour does.
  return (current.fg != kOwnColour && style.fg == kOwnColour) || (current.bg != kOwnColour && style.bg == kOwnColour);
}

}  // namespace

void Init() {
  current = kTerminalsOwn;
  known = false;
}

void Reset() {
  output::Put(output::kResetAttributes);
  charset::AfterReset();
  current = kTerminalsOwn;
  known = true;
}

void Set(const CellStyle& wanted) {
  CellStyle style = wanted;
  // Cleared before the comparison, so that styles differing in it alone send nothing.
  style.invisible = false;
  if (known && style == current) return;
  const bool fromNothing = !known || TakesAway(style);
  Sequence sequence;
  // Goes first, as it would undo what precedes it. From bold in colour 4 to plain colour 4, it
  // drops both, and the colour is added again below.
  if (fromNothing) sequence.Add(caps.reset);
  for (const auto& [flag, rendition] : kAttributes) {
    if (style.*flag && (fromNothing || !(current.*flag))) sequence.Add(caps.*rendition);
  }
  if (style.fg != kOwnColour && (fromNothing || style.fg != current.fg)) sequence.Add(output::Foreground(style.fg));
  if (style.bg != kOwnColour && (fromNothing || style.bg != current.bg)) sequence.Add(output::Background(style.bg));
  sequence.Close();
  current = style;
  known = true;
}

}  // namespace platform::terminal::pen
