// The information pop-up (not shown yet: the key does nothing).
#include "viewer/info.h"

namespace viewer {

void ShowInfo() {}

}  // namespace viewer
