// Sending text to a file (not offered yet: the key does nothing).
#include "output/sendfile.h"

namespace output {

void SendToFile() {}

}  // namespace output
