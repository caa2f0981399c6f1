// The program launcher (not offered yet: the key does nothing).
#include "commands/launcher.h"

namespace launcher {

void LauncherMenu() {}

}  // namespace launcher
