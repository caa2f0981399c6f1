// The packer's command line (packer --help).
#include <filesystem>
#include <iostream>
#include <system_error>

#include "document/format.h"
#include "packer/cli.h"
#include "packer/viewer.h"

int main(int argc, char** argv) {
  std::error_code ignored;
  // The folder comes from the link to the running program, not from argv[0], which need not hold a
  // path.
  const std::filesystem::path folder = std::filesystem::read_symlink(packer::viewer::kOwnFile, ignored).parent_path();
  // Two lists of candidate paths, for the runtime viewer and the help file, each ordered alike:
  // beside the program, at a build-time path relative to it, then the installed place.
  const packer::cli::Places places{{
      (folder / packer::viewer::kRuntimeName).string(),
      (folder / VIEWER_RUNTIME_FROM_BIN).lexically_normal().string(),
      VIEWER_INSTALLED_RUNTIME,
  }, {
      (folder / document::kHelpFileName).string(),
      (folder / VIEWER_DATA_FROM_BIN / document::kHelpFileName).lexically_normal().string(),
      VIEWER_INSTALLED_DATA "/" + std::string(document::kHelpFileName),
  }};
  return packer::cli::Run(std::vector<std::string>(argv + 1, argv + argc), places, std::cout, std::cerr);
}
