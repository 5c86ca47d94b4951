#include "recompiler/output/folder.h"

#include <fstream>
#include <vector>

#include "qor/base/file.h"

namespace recompiler {
namespace {

namespace fs = std::filesystem;

fs::path Staged(fs::path target) { return target += ".tmp"; }

// Unlike qor::AtomicFile this holds no descriptor open and does not wait for the disk, which
// matters with hundreds of files that can be made again.
bool Stage(const fs::path& target, const std::string& text) {
  std::ofstream file(Staged(target), std::ios::binary);
  file << text;
  file.close();
  return file.good();
}

void RemoveStaleUnits(const fs::path& folder, const GeneratedFiles& files,
                      Diagnostics& diagnostics) {
  for (const fs::path& path : qor::ListFolder(folder)) {
    const std::string name = path.filename();
    const bool is_unit = name.starts_with("varnok_recomp.") || name.starts_with("varnok_funcs.");
    std::error_code error;
    if (is_unit && !files.contains(name)) fs::remove(path, error);
    if (error) diagnostics.Error("cannot remove {}: {}", path.string(), error.message());
  }
}

}  // namespace

void UpdateFolder(const fs::path& folder, const GeneratedFiles& files, Diagnostics& diagnostics) {
  if (!qor::CreateFolders(folder)) return diagnostics.Error("cannot create {}", folder.string());

  std::vector<fs::path> changed;
  for (const auto& [name, text] : files) {
    const fs::path target = folder / name;
    if (qor::ReadTextFile(target) == text) continue;
    changed.push_back(target);
    if (!Stage(target, text)) {
      diagnostics.Error("cannot write {}", target.string());
      break;
    }
  }
  for (const fs::path& target : changed) {
    std::error_code error;
    if (!diagnostics.failed()) fs::rename(Staged(target), target, error);
    if (error) diagnostics.Error("cannot replace {}: {}", target.string(), error.message());
    if (diagnostics.failed()) fs::remove(Staged(target), error);
  }
  if (!diagnostics.failed()) RemoveStaleUnits(folder, files, diagnostics);
}

}  // namespace recompiler
