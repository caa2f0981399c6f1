// The tests and benchmarks carry no package of their own: each points this at the one it packs.
#include "document/package.h"

document::PackageImage document::builtInPackage{};
