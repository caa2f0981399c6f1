// Built only by the test that an upward include does not compile: the view floor may not see the
// commands above it.
#include "commands/search.h"
