// The help viewer (not shown yet: the key does nothing).
#include "viewer/help.h"

namespace viewer {

void ShowHelp() {}

}  // namespace viewer
