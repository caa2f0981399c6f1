// The packer's command line (packer --help).
#include <filesystem>
#include <iostream>
#include <system_error>

#include "packer/cli.h"

int main(int argc, char** argv) {
  std::error_code ignored;
  const packer::cli::Places places{std::filesystem::read_symlink("/proc/self/exe", ignored).string(),
                                   VIEWER_INSTALLED_RUNTIME};
  return packer::cli::Run(std::vector<std::string>(argv + 1, argv + argc), places, std::cout, std::cerr);
}
