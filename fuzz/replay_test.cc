// The corpora in the tree replayed through the fuzz targets' entries: every input that once found a
// fault (regressions/TARGET/) and the fuzzers' seeds (corpus/TARGET/), each run once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "targets.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files of the target's folder under root, in name order.
std::vector<fs::path> Inputs(const std::string& root, std::string_view target) {
  std::vector<fs::path> files;
  std::error_code absent;
  for (const auto& entry : fs::directory_iterator(fs::path(FUZZ_DIR) / root / target, absent)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

class FuzzReplay : public testing::TestWithParam<fuzz::Target> {};

TEST_P(FuzzReplay, EveryInputInTheTreeRunsThrough) {
  const std::vector<fs::path> regressions = Inputs("regressions", GetParam().name);
  EXPECT_FALSE(regressions.empty()) << "no regression inputs for " << GetParam().name;
  std::vector<fs::path> inputs = Inputs("corpus", GetParam().name);
  inputs.insert(inputs.end(), regressions.begin(), regressions.end());
  for (const fs::path& input : inputs) {
    SCOPED_TRACE(input.string());
    const std::vector<uint8_t> bytes = Contents(input);
    GetParam().run(fuzz::Bytes(bytes.data(), bytes.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, testing::ValuesIn(fuzz::kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
