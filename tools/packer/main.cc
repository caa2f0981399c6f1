// The packer's command line: packer --out-dir DIR SOURCE...
#include <iostream>

#include "packer/cli.h"

int main(int argc, char** argv) {
  return packer::cli::Run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
