/*
 * Decides whether a word is offensive by folding it to plain lower-case letters and comparing runs
 * of equal letters with the lists. Names and chat are cut into words differently, but both end in
 * BadWord, which folds each word in two ways and passes each result to BadFolded. Chat words are
 * spans into the result string, so masking writes straight into it. Nothing changes after
 * construction, so threads can share a matcher.
 */
#include "varnok/online/text_filter/matcher.h"

#include <algorithm>

#include "qor/base/text.h"

namespace varnok::text_filter::detail {
namespace {

// Fewer single letters than this in a row are not read as a word.
constexpr ptrdiff_t kShortestSpelledOut = 3;

Runs RunsOf(std::string_view text) {
  Runs runs;
  for (char letter : text) {
    if (runs.empty() || runs.back().letter != letter) runs.push_back({letter, 0});
    ++runs.back().count;
  }
  return runs;
}

std::vector<Runs> RunsOfEach(WordLists::List list) {
  std::vector<Runs> each;
  for (std::string_view word : list) each.push_back(RunsOf(word));
  return each;
}

// The text may have more of a letter than the word, not fewer. "ass" is one a and two s: "aasss"
// matches it, "as" does not.
bool Covers(Run text, Run word) { return text.letter == word.letter && text.count >= word.count; }

bool Same(const Runs& text, const Runs& word) { return std::ranges::equal(text, word, Covers); }

bool Contains(const Runs& text, const Runs& word) {
  return !std::ranges::search(text, word, Covers).empty();
}

// `matches` is Same for whole words or Contains for parts of words.
bool MatchesAny(const Runs& text, const std::vector<Runs>& list, decltype(Same) matches) {
  return std::ranges::any_of(list, [&](const Runs& word) { return matches(text, word); });
}

// Lower-case letters only. With `leet`, digits that look like letters become those.
std::string FoldWord(std::string_view word, bool leet) {
  // The two strings pair up by position and must stay equally long: 4 becomes a, 7 becomes t. The
  // symbols are replaced either way, digits only with `leet`; whatever else is no letter is
  // dropped.
  constexpr std::string_view kLookalikes = "!@$150347", kLetters = "iasisoeat";
  std::string folded;
  for (char c : word) {
    if (qor::IsLetter(c)) {
      folded += qor::ToLower(c);
    } else if (const size_t at = kLookalikes.find(c);
               at != word.npos && (leet || !qor::IsDigit(c))) {
      folded += kLetters[at];
    }
  }
  return folded;
}

bool IsSeparator(char c) { return c == ' ' || c == '_'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

// Split at blanks and underscores, and where camel case begins a word.
std::vector<std::string> WordsOfName(std::string_view name) {
  std::vector<std::string> words(1);
  char previous = 0;
  for (char c : name) {
    // "BigDog" gives "Big" and "Dog", but "ABCDog" stays whole, as its D follows a capital.
    // Neighbouring separators leave empty words, which BadWord lets through.
    if (IsSeparator(c) || (IsUpper(c) && IsLower(previous))) words.emplace_back();
    if (!IsSeparator(c)) words.back() += c;
    previous = c;
  }
  return words;
}

bool IsWordCharacter(char c) {
  return qor::IsLetter(c) || qor::IsDigit(c) || c == '!' || c == '$' || c == '\'' || c == '@';
}

// The spans point into `text`, which must not change its size while they are in use.
std::vector<std::span<char>> WordsOfText(std::string& text) {
  std::vector<std::span<char>> words;
  for (auto end = text.begin(); end != text.end();) {
    const auto begin = std::find_if(end, text.end(), IsWordCharacter);
    end = std::find_if_not(begin, text.end(), IsWordCharacter);
    // An exclamation mark can stand for an i inside a word, but at its ends it is punctuation and
    // stays unmasked.
    const std::string_view word = qor::Trim({begin, end}, "'!");
    if (!word.empty()) words.emplace_back(&text[word.data() - text.data()], word.size());
  }
  return words;
}

}  // namespace

Matcher::Matcher(const WordLists& lists)
    : lists_(lists),
      words_(RunsOfEach(lists.words)),
      anywhere_(RunsOfEach(lists.anywhere)),
      hate_terms_(RunsOfEach(lists.hate_terms)) {}

bool Matcher::BadFolded(std::string folded, bool strict) const {
  if (MatchesAny(RunsOf(folded), words_, Same)) return true;
  for (std::string_view innocent : lists_.innocent) {
    for (size_t at = folded.find(innocent); at != folded.npos; at = folded.find(innocent, at + 1)) {
      // Overwriting instead of erasing keeps the letters on both sides from joining into a new
      // word. "swankwank" becomes "-----wank" and is still caught.
      folded.replace(at, innocent.size(), innocent.size(), '-');
    }
  }
  const Runs runs = RunsOf(folded);
  return MatchesAny(runs, anywhere_, Contains) ||
         (strict && MatchesAny(runs, hate_terms_, Contains));
}

bool Matcher::BadWord(std::string_view word, bool strict) const {
  // Pure numbers pass; otherwise 455 would be read as "ass".
  if (std::ranges::none_of(word, qor::IsLetter)) return false;
  // Both foldings are needed: "cr4p" is found only with the digit read as a letter, "crap5" only
  // with it dropped.
  return BadFolded(FoldWord(word, /*leet=*/true), strict) ||
         BadFolded(FoldWord(word, /*leet=*/false), strict);
}

// The number is sought in the raw name, since folding would destroy it. The split words matter for
// the whole-word list: "BigCrap" folds to "bigcrap", which is not on it, but "Crap" is.
bool Matcher::NameAllowed(std::string_view name) const {
  const auto bad = [this](std::string_view word) { return BadWord(word, /*strict=*/true); };
  // Folding drops the separators, so the whole name is also judged as one word.
  return !qor::Contains(name, lists_.hate_number) && !bad(name) &&
         std::ranges::none_of(WordsOfName(name), bad);
}

void Matcher::MaskSpelledOutWords(std::span<const std::span<char>> words) const {
  const auto is_single = [](std::span<char> word) { return word.size() == 1; };
  for (auto end = words.begin(); end != words.end();) {
    const auto begin = std::find_if(end, words.end(), is_single);
    end = std::find_if_not(begin, words.end(), is_single);
    // `end` already lies behind this row, so skipping it still moves the loop on. "c r a p" is
    // joined to "crap" and becomes "* * * *".
    if (end - begin < kShortestSpelledOut) continue;
    std::string joined;
    for (auto letter = begin; letter != end; ++letter) joined += letter->front();
    if (!BadWord(joined, /*strict=*/false)) continue;
    for (auto letter = begin; letter != end; ++letter) letter->front() = '*';
  }
}

std::string Matcher::Censor(std::string_view text) const {
  std::string result(text);
  const std::vector<std::span<char>> words = WordsOfText(result);
  for (std::span<char> word : words) {
    if (BadWord({word.data(), word.size()}, /*strict=*/false)) std::ranges::fill(word, '*');
  }
  MaskSpelledOutWords(words);
  return result;
}

}  // namespace varnok::text_filter::detail
