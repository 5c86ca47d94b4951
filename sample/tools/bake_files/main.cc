// Makes the sample title's archives, its shader list and its content package.

#include <fmt/format.h>

#include "qor/base/file.h"
#include "sample/tools/bake_files/recipes.h"
#include "sample/tools/formats/package_writer.h"

namespace sample {
namespace {

namespace fs = std::filesystem;

// Hands back 1, so that a caller can report an error and end with a failing exit status in one
// return. The default subject adds nothing to the message.
int Fail(std::string_view message, const fs::path& subject = {}) {
  fmt::print(stderr, "bake_files: error: {}{}\n", message, subject.native());
  return 1;
}

// Stops at the first file it cannot write; those written before it stay in place. A name may hold
// folders, so each file's parent is made first.
int WriteFiles(const fs::path& folder, const Files& files) {
  for (const auto& [name, bytes] : files) {
    const fs::path path = folder / name;
    if (!qor::CreateFolders(path.parent_path()) || !qor::WriteFileAtomic(path, bytes)) {
      return Fail("cannot write ", path);
    }
  }
  return 0;
}

int BakeArchives(const fs::path& headline_font, const fs::path& text_font, const fs::path& game) {
  const auto headline = Typeface::Load(headline_font), text = Typeface::Load(text_font);
  if (!headline || !text)
    return Fail("cannot read the font ", headline ? text_font : headline_font);
  Files archives;
  AddMenuArchives({*headline, *text}, archives);
  AddOverlayArchive({*headline, *text}, archives);
  AddLevelArchives(archives);
  AddShaderArchive(archives);
  return WriteFiles(game / "dist/xenon", archives);
}

int BakeShaderList(const fs::path& executable, const fs::path& folder) {
  const auto bytes = qor::ReadFile(executable);
  // An unreadable executable and one that lacks a shader end in the same message, since either
  // leaves `files` empty.
  const auto files = bytes ? ShippedShaderFiles(*bytes) : std::nullopt;
  return files ? WriteFiles(folder, *files) : Fail("cannot find the shaders in ", executable);
}

// Takes a name as a file first and otherwise walks it as a folder, keeping names relative to
// `game`. An empty folder adds nothing and still succeeds, while a name that is neither file nor
// folder yields false.
bool Collect(const fs::path& game, const fs::path& name, Files& files) {
  if (auto bytes = qor::ReadFile(game / name)) {
    files.push_back({name, std::move(*bytes)});
    return true;
  }
  for (const fs::path& entry : qor::ListFolder(game / name)) {
    if (!Collect(game, name / entry.filename(), files)) return false;
  }
  return qor::IsFolder(game / name);
}

// "dist" holds what the archives command writes, so that command has to run before this one. A
// missing name ends the work before the package is written.
int BakePackage(const fs::path& game, const fs::path& package) {
  Files files;
  for (const char* name : {"default.xex", "scene.bin", "dist"}) {
    if (!Collect(game, name, files)) return Fail("cannot read ", game / name);
  }
  return WriteFiles(package.parent_path(), {{package.filename(), WritePackage(files)}});
}

}  // namespace
}  // namespace sample

int main(int argc, char** argv) {
  const std::string_view command = argc > 1 ? argv[1] : "";
  if (command == "archives" && argc == 5) return sample::BakeArchives(argv[2], argv[3], argv[4]);
  if (command == "shader_list" && argc == 4) return sample::BakeShaderList(argv[2], argv[3]);
  if (command == "package" && argc == 4) return sample::BakePackage(argv[2], argv[3]);
  return sample::Fail(
      "usage: bake_files archives HEADLINE_FONT TEXT_FONT GAME | shader_list EXECUTABLE FOLDER | "
      "package GAME OUTPUT");
}
