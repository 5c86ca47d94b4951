/*
 * Checks the manifest, a text that lists each file's hash, size and path, and the installer that
 * works from it. The helpers turn a map of paths and contents into a folder, a folder back into a
 * map, and a map into a parsed manifest, so a test can compare whole folders in one step. Such a
 * comparison also shows leftover temporary files and empty folders, which checks of single files
 * would miss.
 */
#include <gmock/gmock.h>

#include "qor/base/file.h"
#include "qor/base/text.h"
#include "tests/support/temp_dir.h"
#include "varnok/update/manifest_installer.h"
#include "varnok/update/sha256.h"

namespace varnok::update {
namespace {

using testing::ElementsAre;
using Code = InstallResult::Code;
// Paths and contents; a folder has the content "/".
using Tree = std::map<std::string, std::string>;

// Existing files are overwritten, which a test below uses to edit one after planting it. A
// folder's "/" would be written as a file's content, so a tree with folders in it cannot be
// planted again.
void Plant(const test::TempDir& dir, const Tree& tree) {
  for (const auto& [path, text] : tree) dir.Write(path, text);
}

// Reading a folder as text gives nothing, and that is how it gets its "/".
Tree TreeOf(const test::TempDir& dir) {
  Tree tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    tree[entry.path().lexically_relative(dir.path())] = qor::ReadTextFile(entry).value_or("/");
  }
  return tree;
}

// The byte order mark, the version line with its carriage return, the comment and the upper-case
// hashes are there on purpose: each test that uses this also shows that the parser accepts them.
// If it did not, value() would throw.
Manifest ManifestOf(const Tree& tree) {
  std::string text = "\xEF\xBB\xBFversion 2\r\n# files\n";
  for (const auto& [path, content] : tree) {
    text += fmt::format("{} {} {}\n", qor::ToUpper(Sha256Of(qor::AsBytes(content))), content.size(),
                        path);
  }
  return ParseManifest(text).value();
}

TEST(Manifest, NamesItsFirstBadLine) {
  const std::string hash(64, 'a');
  // The hash is checked before the size: in "a x b" both are wrong, and the hash is named. A size
  // of 16 digits is refused.
  const std::pair<std::string, const char*> kCases[] = {
      {hash + " 1", "not \"<sha256> <size> <path>\""},
      {"a x b", "not a sha256"},
      {hash + " 1234567890123456 a", "not a size"},
      {hash + " 1 ../x", "unsafe path ../x"},
      {hash + " 1 /x", "unsafe path /x"},
      {hash + " 1 c:x", "unsafe path c:x"}};
  for (const auto& [line, reason] : kCases) {
    std::string error;
    // The blank line and the comment count too, so the bad line is the third.
    EXPECT_FALSE(ParseManifest("\n# comment\n" + line, &error));
    EXPECT_EQ(error, std::string("line 3: ") + reason);
  }
}

TEST(Manifest, SurveysAFolderApartFromThePlayersOwn) {
  const test::TempDir root;
  Plant(root, {{"same", "1"},
               {"other", "x"},
               {"large", "xxx"},
               {"game", ""},
               {"USER/a", ""},
               {"mods/a", ""},
               {"modsa/b", ""},
               {"a.OLD", ""},
               {".old", ""},
               {"VN-files.txt", ""}});
  // "other" has the right size but the wrong content. So has "large", but its size of 3 is over
  // the limit of 2 passed below, so its content is not compared and it is not reported.
  const Manifest manifest =
      ManifestOf({{"same", "1"}, {"other", "2"}, {"large", "333"}, {"gone", ""}, {"logs/a", ""}});
  // Case and the closing backslash do not matter, so this covers mods/a but not modsa/b. The user
  // and logs folders and names such as a.OLD are protected without being named here, while a bare
  // ".old" is not.
  const Protected is_protected({"Mods\\"});
  EXPECT_THAT(MissingOrWrong(root.path(), manifest, is_protected, 2), ElementsAre("gone", "other"));
  EXPECT_THAT(Unlisted(root.path(), manifest, is_protected),
              ElementsAre(".old", "game", "modsa/b"));
}

TEST(ManifestInstaller, AFailureAtAnyStepLeavesTheTargetAsItWas) {
  const test::TempDir source, target;
  Plant(source, {{"a", "new"}, {"deep/er/b", "new"}, {"unstageable", ""}, {"busy", "new"}});
  // A folder that holds a file stands where the new copy of "unstageable" would be written, and
  // another where the old "busy" would be moved aside.
  Plant(target, {{"a", "old"}, {"unstageable.new/x", ""}, {"busy", "old"}, {"busy.old/x", ""}});
  const Tree before = TreeOf(target);
  const std::pair<std::string, Code> kCases[] = {{"../a", Code::kNotInSource},
                                                 {"absent", Code::kNotInSource},
                                                 {"unstageable", Code::kCannotStage},
                                                 {"busy", Code::kUndone}};
  for (const auto& [path, code] : kCases) {
    // The bad path comes last, so the files before it have to be undone or never begun, including
    // the new folders deep/er. Naming "a" twice must do no harm. All cases share one target, as
    // each has to leave it unchanged.
    const InstallResult result =
        InstallFiles(source.path(), target.path(), {"a", "deep/er/b", "a", path}, {});
    EXPECT_EQ(result.code, code);
    EXPECT_EQ(result.path, path);
    EXPECT_EQ(TreeOf(target), before) << path;
  }
}

TEST(ManifestInstaller, InstallsCheckedFilesAndRetiresUnchangedOnes) {
  const Tree old_release{{"a", "old"}, {"sub/dir/gone", "1"}, {"edited", "1"}, {"user/kept", "1"}};
  const test::TempDir source, target;
  Plant(target, old_release);
  Plant(target, {{"edited", "2"}});
  Plant(source, {{"a", "new"}, {"B", "good"}, {"b", "evil"}});
  const Manifest manifest = ManifestOf({{"a", "new"}, {"b", "good"}});
  std::vector<std::string> lines;
  const Report report = [&](const std::string& line) { lines.push_back(line); };

  // "A" is the same file as "a" and counts once. "B" is listed as "b", and the source's "b" has
  // the wrong content, so it is not installed, although the file spelled "B" would match.
  const SourceResult result =
      InstallFromSource(source.path(), target.path(), manifest, {"a", "A", "B"}, report);
  EXPECT_THAT(result.installed, ElementsAre("a"));
  // A file goes only if the new manifest lacks it, it is not protected and its content is still
  // that of the old release. Folders that this empties go as well, so "sub" is absent below, while
  // "edited" stays and is reported.
  RetireFiles(target.path(), ManifestOf(old_release), manifest, Protected(), report);

  EXPECT_EQ(TreeOf(target),
            (Tree{{"a", "new"}, {"edited", "2"}, {"user", "/"}, {"user/kept", "1"}}));
  EXPECT_THAT(lines, ElementsAre("finish: the download has no matching copy of B",
                                 "install: 1 files installed", "retire: kept edited (changed)",
                                 "retire: removed sub/dir/gone"));
}

}  // namespace
}  // namespace varnok::update
