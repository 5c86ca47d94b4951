#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::text_filter::detail {

// All in lower case. The texts outlive the matcher that is made of them.
struct WordLists {
  using List = std::span<const std::string_view>;

  // Offensive as a whole word.
  List words;
  // Ordinary words that happen to hold one of `anywhere`.
  List innocent;
  // Offensive inside any word.
  List anywhere;
  // Like `anywhere`, for names only.
  List hate_terms;
  // Refused anywhere in a name, as it stands.
  std::string_view hate_number;
};

const WordLists& ShippedWordLists();

// A text is compared as its runs of equal letters, so that stretching a letter hides nothing.
struct Run {
  char letter;
  uint32_t count;
};
using Runs = std::vector<Run>;

// The filter's rules over any word lists.
class Matcher {
 public:
  explicit Matcher(const WordLists& lists);

  bool NameAllowed(std::string_view name) const;
  std::string Censor(std::string_view text) const;

 private:
  // `strict` is for names.
  bool BadWord(std::string_view word, bool strict) const;
  bool BadFolded(std::string folded, bool strict) const;
  void MaskSpelledOutWords(std::span<const std::span<char>> words) const;

  const WordLists lists_;
  const std::vector<Runs> words_;
  const std::vector<Runs> anywhere_;
  const std::vector<Runs> hate_terms_;
};

}  // namespace varnok::text_filter::detail
