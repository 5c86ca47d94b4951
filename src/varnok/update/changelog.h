// The changelog that is built into the program, as entries and as plain lines to show.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

struct ChangelogEntry {
  std::string version;
  std::string date;
  std::string title;
  // Markdown.
  std::string body;
};

struct ChangelogLine {
  enum class Kind { kHeading, kBullet, kParagraph };

  Kind kind;
  // A bullet's opening words in bold.
  std::string lead;
  std::string text;

  bool operator==(const ChangelogLine&) const = default;
};

// Each entry begins with a line "## version (date): title".
std::vector<ChangelogEntry> ParseChangelog(std::string_view markdown);
// The program's own, newest first.
const std::vector<ChangelogEntry>& Changelog();

// The entries newer than `lower` and not newer than `upper`; without `lower`, the newest of them.
std::vector<const ChangelogEntry*> ChangelogSince(
    std::string_view lower, std::string_view upper,
    std::span<const ChangelogEntry> entries = Changelog());

std::vector<ChangelogLine> ChangelogLines(std::string_view body);

}  // namespace varnok
