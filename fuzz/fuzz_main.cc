// The libFuzzer entry of one target, named by FUZZ_TARGET when it is compiled.
#include "targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FUZZ_TARGET(fuzz::Bytes(data, size));
  return 0;
}
