/*
 * Gathers the text of each generated file in memory and spills it to a temporary sibling once
 * enough has piled up. A commit flushes what is left, swaps the temporaries in for the final names
 * and then deletes units that this run did not produce. The shared diagnostics gate these stages:
 * after an error no more text is written and no further file is replaced.
 */
#include "recompiler/output/folder.h"

#include <fstream>

#include "qor/base/file.h"

namespace recompiler {

namespace fs = std::filesystem;

OutputFolder::OutputFolder(fs::path path, Diagnostics& diagnostics)
    : path_(std::move(path)), diagnostics_(diagnostics) {
  if (!qor::CreateFolders(path_)) diagnostics_.Error("cannot create {}", path_.string());
}

OutputFolder::~OutputFolder() {
  std::error_code ignored;
  // A renamed file has no temporary any more, so this finds only those of unchanged or uncommitted
  // files.
  for (const auto& [name, file] : files_) fs::remove(TemporaryPath(name), ignored);
}

void OutputFolder::Append(const std::string& name, std::string_view text) {
  constexpr size_t kFlushSize = 48 * 1024;
  File& file = files_[name];
  file.unwritten += text;
  if (file.unwritten.size() >= kFlushSize) Flush(name, file);
}

void OutputFolder::Commit() {
  for (auto& [name, file] : files_) Flush(name, file);
  // Replacing starts after the last flush, so a failed write leaves the earlier output as it was.
  // A failed rename stops the rest but does not undo those before it.
  for (const auto& [name, file] : files_) {
    if (!diagnostics_.failed()) PutInPlace(name);
  }
  if (!diagnostics_.failed()) RemoveStaleUnits();
}

fs::path OutputFolder::TemporaryPath(const std::string& name) const {
  return path_ / (name + ".tmp");
}

void OutputFolder::Flush(const std::string& name, File& file) {
  if (!diagnostics_.failed()) {
    // The first flush truncates, which discards a temporary left by an interrupted run; later ones
    // append.
    std::ofstream stream(TemporaryPath(name), file.begun ? std::ios::app : std::ios::trunc);
    stream << file.unwritten;
    stream.close();
    if (!stream) diagnostics_.Error("cannot write {}", TemporaryPath(name).string());
  }
  // Done after an error too, so that text which will not be written does not pile up in memory.
  file.begun = true;
  file.unwritten.clear();
}

void OutputFolder::PutInPlace(const std::string& name) {
  const fs::path target = path_ / name;
  const auto old_bytes = qor::ReadFile(target);
  if (old_bytes && old_bytes == qor::ReadFile(TemporaryPath(name))) return;
  std::error_code error;
  fs::rename(TemporaryPath(name), target, error);
  if (error) diagnostics_.Error("cannot replace {}: {}", target.string(), error.message());
}

void OutputFolder::RemoveStaleUnits() {
  for (const fs::path& path : qor::ListFolder(path_)) {
    const std::string name = path.filename();
    // Files with other names may share the folder and are not touched.
    const bool is_unit = name.starts_with("varnok_recomp.") || name.starts_with("varnok_funcs.");
    std::error_code error;
    if (is_unit && !files_.contains(name)) fs::remove(path, error);
    if (error) diagnostics_.Error("cannot remove {}: {}", path.string(), error.message());
  }
}

}  // namespace recompiler
