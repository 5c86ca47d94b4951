/*
 * Tries the filter's rules on a matcher built from a few harmless words, then runs the shipped
 * lists through the public functions. A name is allowed or refused as a whole, while a text is
 * kept and only the matched words in it turn into asterisks.
 */
#include "varnok/online/text_filter/text_filter.h"

#include <gtest/gtest.h>

#include "varnok/online/text_filter/matcher.h"

namespace varnok::text_filter {
namespace {

constexpr std::string_view kWords[] = {"goose", "ant", "seat"}, kInnocent[] = {"spearmint"},
                           kAnywhere[] = {"pear"}, kHate[] = {"plum"};
const detail::Matcher kMatcher({kWords, kInnocent, kAnywhere, kHate, "2468"});

TEST(TextFilter, RefusesDisguisedNames) {
  // A capital or a digit sets a word apart: "BigGoose" is refused, "biggoose" below is not. The
  // innocent "spearmint" excuses only the "pear" inside itself, so "spearmintpear" still fails.
  for (const char* name : {"G000OSE", "go_o se", "BigGoose", "goose99", "appears", "plumber",
                           "x2468", "spearmintpear", "goo1se"}) {
    EXPECT_FALSE(kMatcher.NameAllowed(name)) << name;
  }
  for (const char* name : {"", "gose", "biggoose", "Spearmint", "60053"}) {
    EXPECT_TRUE(kMatcher.NameAllowed(name)) << name;
  }
}

TEST(TextFilter, MasksWordsAndNothingAroundThem) {
  // Letters set apart by blanks are masked one by one and the blanks stay. "plumber" is refused as
  // a name but stays in a text, and bytes that are not valid UTF-8 come through unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"a 'goo$e'! there", "a '*****'! there"},
      {"an a n t, p e", "an a n t, p e"},
      {"my a n t, ok", "my * * *, ok"},
      {"plumber 2468 \xff@nt\xff", "plumber 2468 \xff***\xff"},
      // Digits alone are a number, however much they look like a word.
      {"5347 s3at", "5347 ****"},
  };
  for (const auto& [text, masked] : cases) EXPECT_EQ(kMatcher.Censor(text), masked);
}

TEST(TextFilter, TheShippedListsCatchTheirWordsAndPassTheInnocent) {
  const detail::WordLists& lists = detail::ShippedWordLists();
  // The mask has one asterisk for each byte of the word.
  for (std::string_view word : lists.anywhere)
    EXPECT_EQ(Censor(word), std::string(word.size(), '*'));
  for (std::string_view word : lists.innocent) EXPECT_TRUE(NameAllowed(word)) << word;
}

}  // namespace
}  // namespace varnok::text_filter
