/*
 * Checks the updater's rules that work on plain values: hashes, the order of versions, the choice
 * of changelog entries and the turning of Markdown into lines for display. Most are tables of
 * input and expected result. The hash is also compared with the sha256sum program, and the
 * built-in changelog with the program's own version.
 */
#include <gmock/gmock.h>

#include "qor/base/process.h"
#include "qor/base/text.h"
#include "tests/support/temp_dir.h"
#include "varnok/app/info/version.h"
#include "varnok/update/changelog.h"
#include "varnok/update/release.h"
#include "varnok/update/sha256.h"
#include "varnok/update/version_order.h"

namespace varnok::update {
namespace {

using testing::ElementsAre;

TEST(Sha256, EqualsTheStandardAndSha256sum) {
  // The last message has 56 bytes. Padding needs at least 9 more, which makes 65, so it spills
  // into a second block of 64.
  const std::pair<std::string_view, std::string_view> kStandard[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  for (const auto& [message, digest] : kStandard)
    EXPECT_EQ(Sha256Of(qor::AsBytes(message)), digest);
  const test::TempDir dir;
  // The sizes lie around the block limits: 55 and 9 bytes of padding fill one block exactly, 56
  // needs two, 119 fills two and 120 needs three. The last one is over a mebibyte and ends 7 bytes
  // into a block.
  for (const size_t size : {0, 55, 56, 63, 64, 65, 119, 120, (1 << 20) + 7}) {
    std::vector<uint8_t> bytes(size);
    // 251 shares no factor with 64, so neighbouring blocks differ and a block that is skipped or
    // read twice changes the sum.
    for (size_t i = 0; i < size; ++i) bytes[i] = i % 251;
    const std::string file = dir.Write("file", bytes);
    EXPECT_EQ(FileSha256(file), SumFor(qor::RunProcess({{"sha256sum", "-b", file}})->output, file))
        << size;
  }
  EXPECT_EQ(FileSha256(dir.path()), "");
}

TEST(VersionOrder, ComparesNumbersAndThenPreReleases) {
  // Parts compare as numbers, so 10 is above 9, a leading V is ignored, and a release is newer
  // than its own pre-releases.
  const std::pair<const char*, const char*> kNewerOlder[] = {{"0.4.7", "0.4.6.2"},
                                                             {"0.4.6.10", "V0.4.6.9"},
                                                             {"1", "1.0-beta1"},
                                                             {"1-rc2", "1-rc1"},
                                                             {"0.1", ""}};
  for (const auto& [newer, older] : kNewerOlder) {
    // Both directions are asked, since a comparison that is true both ways would break any sorting
    // or choice built on it.
    EXPECT_TRUE(IsNewerVersion(newer, older) && !IsNewerVersion(older, newer)) << newer;
  }
  // Missing parts count as zero, as does a part that is no number. The word of a pre-release does
  // not count, so beta and alpha are equal.
  const std::pair<const char*, const char*> kEqual[] = {
      {"v1.0", "1"}, {"1-beta", "1-alpha"}, {"1.x", "1.0"}};
  for (const auto& [a, b] : kEqual) EXPECT_FALSE(IsNewerVersion(a, b) || IsNewerVersion(b, a)) << a;
}

TEST(Changelog, PicksTheEntriesBetweenTwoVersions) {
  // Text before the first entry is dropped, "###" belongs to an entry's body, and a bracket that
  // is never closed costs the second entry its date but not its version.
  const auto entries =
      ParseChangelog("# Title\n## v3 (1 May): fixes\r\n\n### a\n\n## 2 (x\n## 1 preview");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_THAT(entries[0], testing::FieldsAre("3", "1 May", "fixes", "### a"));
  EXPECT_THAT(entries[1], testing::FieldsAre("2", "", "", ""));
  // The lower version is left out and the upper one included. The results point into the entries,
  // which therefore have to outlive them.
  EXPECT_THAT(ChangelogSince("1", "3", entries), ElementsAre(&entries[0], &entries[1]));
  // The upper version needs no entry of its own: 2.5 begins at the entry for 2.
  EXPECT_THAT(ChangelogSince("", "2.5", entries), ElementsAre(&entries[1]));
  EXPECT_THAT(ChangelogSince("3", "3", entries), ElementsAre());
  EXPECT_THAT(ChangelogSince("", "0.5", entries), ElementsAre());
  // Past the first entry that the upper version reaches, none is passed over.
  const auto unordered = ParseChangelog("## 2\n## 4\n## 1");
  // 2 is the first entry not above 3, so the 4 after it is taken too; 1 is not newer than 1.
  EXPECT_THAT(ChangelogSince("1", "3", unordered), ElementsAre(&unordered[0], &unordered[1]));
  // A new program version therefore needs its changelog entry, at the top.
  EXPECT_EQ(Changelog().at(0).version, VnVersion());
}

TEST(Changelog, TurnsMarkdownIntoPlainLines) {
  using enum ChangelogLine::Kind;
  // A line that is bold throughout is a heading, and bold text at the start of a bullet is kept
  // apart as its lead. Lines that follow each other are joined, an indented one to its bullet.
  // Brackets without an address and a lone star stay as they are.
  EXPECT_THAT(ChangelogLines(
                  "**New**\n**A** and **B**\n[x] 2*3\n- **Fast.** Loads\n  `well`\n\n[guide](u)"),
              ElementsAre(ChangelogLine{kHeading, "", "New"},
                          ChangelogLine{kParagraph, "", "A and B [x] 2*3"},
                          ChangelogLine{kBullet, "Fast.", "Loads well"},
                          ChangelogLine{kParagraph, "", "guide"}));
}

}  // namespace
}  // namespace varnok::update
