// Built only by the tests that an include upward or into a room beside its own does not compile:
// each library built from it names in UPWARD_INCLUDE a header that its floor or room may not see
// (the view floor the commands above it, the terminal back end the PC services, the PC services
// the headless back end).
#include UPWARD_INCLUDE
