// Reading the sources, packing them together, and writing the outputs under temporary names that
// are renamed only once every output is complete.
#include "packer/cli.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <set>
#include <sstream>

#include "packer/message.h"
#include "packer/output_file.h"
#include "packer/packer.h"
#include "packer/viewer.h"

namespace packer::cli {

namespace {

namespace fs = std::filesystem;

// One generated file, held in memory under its final path until every file of the run is ready.
struct Output {
  fs::path path;
  std::string contents;
};

constexpr mode_t kSourceMode = 0644;
constexpr std::string_view kWhat = "the file";

// The result of unlink is ignored, so a name that is already gone does not stop the removal of the
// others.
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
      // The name goes in at the index of its output, which the renaming loop relies on to pair the
      // two lists.
      temporaries.push_back(output_file::WriteBeside(output.path.string(), output.contents, kSourceMode, kWhat));
    }
    // Renaming starts only after the last write succeeded, so a failed write leaves the files of
    // an earlier run as they were.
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
    "                        [--help-text FILE | --no-help]\n"
    "       docpack --out-dir DIR SOURCE...\n"
    "       docpack --help | --version\n";

constexpr std::string_view kHelp =
    "Packs a document source (its notation: docpack's manual page) into a viewer program.\n"
    "\n"
    "  --viewer PROGRAM SOURCE  write PROGRAM, a viewer whose document is SOURCE\n"
    "  --runtime RUNTIME        the runtime viewer to copy (else the one beside the packer,\n"
    "                           else the installed one)\n"
    "  --help-text FILE         the help text to write in, shown when the viewer\n"
    "                           finds no HELP.DOC (at most 16384 bytes; else the\n"
    "                           HELP.DOC beside the packer, else the installed one)\n"
    "  --no-help                no help text written in\n"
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

// The options behind --viewer PROGRAM SOURCE.
struct ViewerOptions {
  std::string runtime;                  // empty: found among the places
  std::optional<std::string> helpText;  // none: found among the places
  bool noHelp = false;
};

// Each option at most once, --help-text and --no-help not together; none on a usage error.
std::optional<ViewerOptions> ViewerOptionsOf(const std::vector<std::string>& args) {
  if (args.size() < 3 || args[0] != "--viewer") return std::nullopt;
  ViewerOptions options;
  std::set<std::string> seen;
  for (std::size_t i = 3; i < args.size(); ++i) {
    const std::string& option = args[i];
    const bool withValue = option == "--runtime" || option == "--help-text";
    if (!seen.insert(option).second || (withValue && i + 1 == args.size())) return std::nullopt;
    if (option == "--runtime") {
      options.runtime = args[++i];
    } else if (option == "--help-text") {
      options.helpText = args[++i];
    } else if (option == "--no-help") {
      options.noHelp = true;
    } else {
      return std::nullopt;
    }
  }
  if (options.noHelp && options.helpText) return std::nullopt;
  return options;
}

// A help text not named is looked for; where none is found the viewer has none, and the author is
// told so once it is written.
int WriteViewerProgram(const std::vector<std::string>& args, const ViewerOptions& options, const Places& places,
                       std::ostream& out, std::ostream& err) {
  const std::string runtime = viewer::FindRuntime(options.runtime, places.runtimes);
  const bool lookForHelp = !options.noHelp && !options.helpText;
  const std::optional<std::string> helpFile = lookForHelp ? viewer::FindHelpText(places.helpTexts) : options.helpText;
  const viewer::Written written = viewer::WriteViewer(args[1], args[2], runtime, helpFile);
  err << written.warnings;
  out << written.report;
  if (lookForHelp && !helpFile) err << viewer::NoHelpTextFound(places.helpTexts) << '\n';
  return 0;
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
  const std::optional<ViewerOptions> viewerOptions = ViewerOptionsOf(args);
  if (!folder && !viewerOptions) {
    err << kUsage;
    return kUsageError;
  }
  try {
    return folder ? PackIntoFolder(args, out, err) : WriteViewerProgram(args, *viewerOptions, places, out, err);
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
