// The headless back end's programs: fakes registered by name stand in for real ones, the starts
// are recorded, and the lending of the display and the vector swap are flags for the tests.
#include "platform/headless/headless_programs.h"

#include <unistd.h>

#include <algorithm>

#include "platform/backend.h"
#include "platform/headless/headless.h"
#include "platform/host.h"
#include "platform/pc/child.h"
#include "platform/pc/dos.h"
#include "platform/pc/environment.h"

namespace headless {

namespace {

struct Registered {
  std::string name;
  FakeProgram program;
};
std::vector<Registered> fakes;
std::vector<ExecutedProgram> executed;
bool lent = false;
bool vectorsRestored = false;

std::string_view NameOf(std::string_view path) { return path.substr(path.rfind('/') + 1); }

// The fake for the name: the exact spelling first, else a case-blind one; null when none.
const FakeProgram* FindFake(std::string_view name) {
  const auto exact = std::ranges::find(fakes, name, &Registered::name);
  if (exact != fakes.end()) return &exact->program;
  const auto caseBlind =
      std::ranges::find_if(fakes, [&](const Registered& fake) { return dos::SameNameCaseBlind(fake.name, name); });
  return caseBlind != fakes.end() ? &caseBlind->program : nullptr;
}

std::vector<std::string> Environment() {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) variables.emplace_back(*entry);
  return variables;
}

}  // namespace

void InitPrograms() {
  fakes.clear();
  executed.clear();
  lent = false;
  vectorsRestored = false;
}

void RegisterProgram(std::string_view name, FakeProgram program) {
  const auto same = std::ranges::find(fakes, name, &Registered::name);
  if (same != fakes.end()) {
    same->program = std::move(program);
  } else {
    fakes.push_back({std::string(name), std::move(program)});
  }
}

const std::vector<ExecutedProgram>& ExecutedPrograms() { return executed; }
bool DisplayLent() { return lent; }
bool VectorsRestored() { return vectorsRestored; }

}  // namespace headless

namespace platform::backend {

void LendDisplay(const Frame&) { headless::lent = true; }
void TakeInputBack(const Frame&) {}
void ReclaimDisplay() { headless::lent = false; }
void RestoreSignals() { headless::vectorsRestored = true; }
void TakeSignals() { headless::vectorsRestored = false; }

}  // namespace platform::backend

namespace platform::host {

int RunProgram(const std::string& path, const std::vector<std::string>& words) {
  headless::executed.push_back({path, words, headless::vectorsRestored});
  if (const int error = child::ExecutableFileError(path); error != 0) return child::StartError(error);
  const headless::FakeProgram* fake = headless::FindFake(headless::NameOf(path));
  return fake != nullptr ? (*fake)(words, headless::Environment()) : dos::kInvalidFormat;
}

}  // namespace platform::host
