/*
 * Passes the exit code to the procedure bound last; host::Exit follows should that procedure
 * return.
 */
#include "platform/end.h"

#include "platform/host.h"

namespace platform::end {

namespace {

Procedure bound = nullptr;

}  // namespace

void Bind(Procedure procedure) { bound = procedure; }

void Now(int exitCode) {
  if (bound != nullptr) bound(exitCode);
  host::Exit(exitCode);
}

}  // namespace platform::end
