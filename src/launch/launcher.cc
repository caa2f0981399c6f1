// The program launcher (not offered yet: the key does nothing).
#include "launch/launcher.h"

namespace launch {

void LauncherMenu() {}

}  // namespace launch
