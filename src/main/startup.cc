// Start-up and shutdown.
#include "main/startup.h"

namespace startup {

int screenRows = 25;
uint8_t savedConsoleAttr = 0x07;
std::string helpPath;
bool helpFound = false;
std::string marginString;
int titleWidth = 0;

}  // namespace startup
