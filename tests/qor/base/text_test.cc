#include "qor/base/text.h"

#include <gmock/gmock.h>

namespace qor {
namespace {

using testing::ElementsAre;

TEST(Text, SplitsAndTrimsAtTheEdges) {
  EXPECT_THAT(Split(",a,", ','), ElementsAre("", "a", ""));
  EXPECT_THAT(SplitLines("a\r\n\nb"), ElementsAre("a", "", "b"));
  EXPECT_THAT(SplitLines(""), ElementsAre());
  EXPECT_EQ(Trim(" \t\n"), "");
  EXPECT_EQ(ReplaceAll("aaa", "aa", "a"), "aa");
}

TEST(Text, EveryControlCharacterBecomesOneBlank) {
  const struct {
    std::string_view text;
    std::string_view blanked;
  } kCases[] = {
      {"a\nb\tc\x1b[2J", "a b c [2J"},
      {"Ada\x7f", "Ada "},
      // U+0085 (next line) and U+009B (the terminal's command introducer), each two bytes.
      {"A\u0085d\u009b6n", "A d 6n"},
      {"\u00a0\u00e9\u0100", "\u00a0\u00e9\u0100"},
      // A lone lead byte, or one before a byte outside the controls, stays as it is.
      {"\xc2", "\xc2"},
      {"\xc2\x7f", "\xc2 "},
  };
  for (const auto& c : kCases) EXPECT_EQ(BlankControls(c.text), c.blanked) << c.text;
}

TEST(Text, CountsTheEditsBetweenTwoTexts) {
  EXPECT_EQ(EditDistance("", ""), 0u);
  EXPECT_EQ(EditDistance("flag", ""), 4u);
  EXPECT_EQ(EditDistance("game-data-root", "game_data_root"), 2u);
  EXPECT_EQ(EditDistance("kitten", "sitting"), 3u);
  EXPECT_EQ(EditDistance("sever", "server"), 1u);
}

TEST(Text, ANumberIsTheWholeTextAndFits) {
  EXPECT_EQ(ParseInteger<int8_t>("-128"), -128);
  for (const char* text : {"", "128", "1x", " 1"}) EXPECT_FALSE(ParseInteger<int8_t>(text)) << text;
}

TEST(Text, EncodesEveryLengthOfUtf8) {
  std::string text;
  for (char32_t code : U"aé€😀") AppendUtf8(text, code);
  EXPECT_STREQ(text.c_str(), "aé€😀");
}

}  // namespace
}  // namespace qor
