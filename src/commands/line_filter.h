// The filter (key &): the text window shows only the lines that hold a text, in the whole
// document or the current section, with the hits marked; the moves go over those lines until Esc,
// or & with no text, shows the whole document again.
#pragma once

namespace line_filter {

// The prompt, with the filtered lines shown as the text is typed. Enter keeps the filter (with no
// text: the whole document again), Esc gives back what was shown before. Ends with the status rows
// redrawn.
void Filter();
bool Filtering();
// The whole document again, from the line that was on top; nothing without a filter.
void EndFilter();

// The moves over the filtered lines, as the main loop's moves over all lines.
void LineDown();
void LineUp();
void PageDown();
void PageUp();
void GoHome();
void GoEnd();
void NextSection();
void SectionStartOrPrevious();

}  // namespace line_filter
