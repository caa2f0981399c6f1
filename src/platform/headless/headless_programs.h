// State of the headless back end's programs: the fakes, the starts made, the display lent and the
// vectors restored.
#pragma once

namespace headless {

void InitPrograms();  // no fakes, no starts, the display not lent, the vectors taken

}  // namespace headless
