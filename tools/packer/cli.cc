// Reading the sources, packing them together, and writing the outputs under temporary names that
// are renamed only once every output is complete.
#include "packer/cli.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <set>
#include <sstream>

#include "packer/message.h"
#include "packer/output_file.h"
#include "packer/packer.h"
#include "packer/viewer.h"

namespace packer::cli {

namespace {

namespace fs = std::filesystem;

struct Output {
  fs::path path;
  std::string contents;
};

constexpr mode_t kSourceMode = 0644;
constexpr std::string_view kWhat = "the file";

void RemoveTemporaries(const std::vector<std::string>& temporaries) {
  for (const std::string& temporary : temporaries) unlink(temporary.c_str());
}

// Writes every output under a unique temporary name of its own in outDir (made when missing), then
// renames them all; on a failure nothing of this run is left behind.
void WriteAll(const fs::path& outDir, const std::vector<Output>& outputs) {
  std::error_code ignored;  // a directory that cannot be made shows as a file that cannot be written
  fs::create_directories(outDir, ignored);
  std::vector<std::string> temporaries;
  try {
    for (const Output& output : outputs) {
      temporaries.push_back(output_file::WriteBeside(output.path.string(), output.contents, kSourceMode, kWhat));
    }
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      output_file::Rename(temporaries[i], outputs[i].path.string(), kWhat);
    }
  } catch (const PackError&) {
    RemoveTemporaries(temporaries);
    throw;
  }
}

// What a successful run writes, the warnings of its sources and its report of the sizes.
struct Result {
  std::vector<Output> outputs;
  std::string warnings;
  std::string report;
};

Result PackAll(const fs::path& outDir, const std::vector<std::string>& sources) {
  std::vector<Document> documents;
  std::set<std::string> names;
  for (const std::string& source : sources) {
    const std::string name = fs::path(source).stem().string();
    if (!names.insert(name).second) throw PackError(source, 0, Str("a second source named '", name, "'"));
    documents.push_back(ReadDocument(source));
  }
  const PhraseTableBytes table = ChoosePhrases(documents);
  Result result{{{outDir / "phrase_table.cc", PhraseTableSource(table)}}, "", ""};
  for (const Document& doc : documents) {
    const Package package = Pack(doc, table);
    result.warnings += doc.warnings;
    result.outputs.push_back({outDir / (fs::path(doc.file).stem().string() + "_package.cc"), PackageSource(package)});
    result.report += SizeReport(doc, package);
  }
  return result;
}

constexpr std::string_view kUsage =
    "usage: docpack --viewer PROGRAM SOURCE [--runtime RUNTIME]\n"
    "       docpack --out-dir DIR SOURCE...\n"
    "       docpack --help | --version\n";

constexpr std::string_view kHelp =
    "Packs a document source (its notation: docpack's manual page) into a viewer program.\n"
    "\n"
    "  --viewer PROGRAM SOURCE  write PROGRAM, a viewer whose document is SOURCE\n"
    "  --runtime RUNTIME        the runtime viewer to copy (else the one beside the packer,\n"
    "                           else the installed one)\n"
    "  --out-dir DIR SOURCE...  write the package sources of a build into DIR\n"
    "\n"
    "Exit codes: 0 done, 1 a bad source or a file not written (nothing is left), 2 a usage error.\n";

int PackIntoFolder(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const Result result = PackAll(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
  WriteAll(args[1], result.outputs);
  err << result.warnings;
  out << result.report;
  return 0;
}

int WriteViewerProgram(const std::vector<std::string>& args, const Places& places, std::ostream& out) {
  const std::string given = args.size() == 5 ? args[4] : "";
  const std::string runtime = viewer::FindRuntime(given, places.runtimes);
  out << viewer::WriteViewer(args[1], args[2], runtime);
  return 0;
}

bool IsViewerCommand(const std::vector<std::string>& args) {
  return args.size() >= 3 && args[0] == "--viewer" && (args.size() == 3 || (args.size() == 5 && args[3] == "--runtime"));
}

}  // namespace

int Run(const std::vector<std::string>& args, const Places& places, std::ostream& out, std::ostream& err) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << kUsage << '\n' << kHelp;
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    out << "docpack " << VIEWER_VERSION << '\n';
    return 0;
  }
  const bool folder = args.size() >= 3 && args[0] == "--out-dir";
  if (!folder && !IsViewerCommand(args)) {
    err << kUsage;
    return kUsageError;
  }
  try {
    return folder ? PackIntoFolder(args, out, err) : WriteViewerProgram(args, places, out);
  } catch (const PackError& e) {
    err << e.what() << '\n';
    return kBadSource;
  } catch (const std::bad_alloc&) {
    err << "docpack: not enough memory\n";
    return kBadSource;
  } catch (const std::exception& e) {
    err << "docpack: " << e.what() << '\n';
    return kBadSource;
  }
}

}  // namespace packer::cli
