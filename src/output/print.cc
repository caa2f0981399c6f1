// Printing (not offered yet: the key does nothing).
#include "output/print.h"

namespace output {

void PrintText() {}

}  // namespace output
