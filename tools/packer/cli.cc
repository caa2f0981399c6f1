// Reading the sources, packing them together, and writing the outputs under temporary names that
// are renamed only once every output is complete.
#include "packer/cli.h"

#include <filesystem>
#include <iomanip>
#include <fstream>
#include <set>
#include <sstream>

#include "packer/message.h"
#include "packer/packer.h"

namespace packer::cli {

namespace {

namespace fs = std::filesystem;

struct Output {
  fs::path path;
  std::string contents;
};

std::string ReadSource(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw PackError(file, 0, "cannot read the file");
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

fs::path TemporaryOf(const fs::path& path) { return fs::path(path).concat(".tmp"); }

void RemoveTemporaries(const std::vector<Output>& outputs) {
  std::error_code ignored;
  for (const Output& output : outputs) fs::remove(TemporaryOf(output.path), ignored);
}

// Writes every output under its temporary name in outDir (made when missing), then renames them
// all; on a failure nothing of this run is left behind.
void WriteAll(const fs::path& outDir, const std::vector<Output>& outputs) {
  std::error_code ignored;  // a directory that cannot be made shows as a file that cannot be written
  fs::create_directories(outDir, ignored);
  for (const Output& output : outputs) {
    std::ofstream file(TemporaryOf(output.path), std::ios::binary);
    file << output.contents;
    file.close();
    if (!file) {
      RemoveTemporaries(outputs);
      throw PackError(output.path.string(), 0, "cannot write the file");
    }
  }
  for (const Output& output : outputs) {
    std::error_code error;
    fs::rename(TemporaryOf(output.path), output.path, error);
    if (error) {
      RemoveTemporaries(outputs);
      throw PackError(output.path.string(), 0, "cannot write the file: " + error.message());
    }
  }
}

std::string Percent(std::size_t part, std::size_t whole) {
  return whole == 0 ? "-" : Str(std::fixed, std::setprecision(1), 100.0 * double(part) / double(whole), "%");
}

// What a successful run writes, and its report of the sizes.
struct Result {
  std::vector<Output> outputs;
  std::string report;
};

Result PackAll(const fs::path& outDir, const std::vector<std::string>& sources) {
  std::vector<Document> documents;
  std::set<std::string> names;
  for (const std::string& source : sources) {
    const std::string name = fs::path(source).stem().string();
    if (!names.insert(name).second) throw PackError(source, 0, Str("a second source named '", name, "'"));
    documents.push_back(Parse(source, ReadSource(source)));
  }
  const PhraseTableBytes table = ChoosePhrases(documents);
  Result result{{{outDir / "phrase_table.cc", PhraseTableSource(table)}}, ""};
  for (const Document& doc : documents) {
    const Package package = Pack(doc, table);
    result.outputs.push_back({outDir / (fs::path(doc.file).stem().string() + "_package.cc"), PackageSource(package)});
    result.report += Str(doc.file, ": ", doc.lines.size(), doc.lines.size() == 1 ? " line, " : " lines, ", package.plainBytes,
                         " bytes plain, ", package.codedBytes, " bytes coded (", Percent(package.codedBytes, package.plainBytes), ")\n");
  }
  return result;
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 3 || args[0] != "--out-dir") {
    err << "usage: packer --out-dir DIR SOURCE...\n";
    return 2;
  }
  try {
    const Result result = PackAll(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
    WriteAll(args[1], result.outputs);
    out << result.report;
  } catch (const PackError& e) {
    err << e.what() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace packer::cli
