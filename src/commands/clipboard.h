// The key C: lines of the document put on the terminal's clipboard.
#pragma once

namespace clipboard {

// The marked block, or when none is shown the lines on the screen (under a filter, those it
// shows), as the document's text gives them in UTF-8 (dump::LinesInUtf8), as many whole lines as
// one copy carries (dos::kClipboardTextLimit). The bottom row tells how many lines went, without a
// key wait; with VIEWER_CLIPBOARD off, or with no line to copy (only lines of the screen alone),
// it says so and nothing is sent.
void CopyToClipboard();

}  // namespace clipboard
