/*
 * Turns changelog Markdown into entries, and an entry's body into lines to show. ParseChangelog
 * cuts the text at its "## " headings and keeps each body as Markdown, which ChangelogLines later
 * strips of its marks. The built-in text is parsed once and shared, and ChangelogSince hands out
 * pointers into the entries it is given. Its choice relies on their order, newest first.
 */
#include "varnok/update/changelog.h"

#include <algorithm>

#include "qor/base/text.h"
#include "varnok/update/embedded.h"
#include "varnok/update/version_order.h"

namespace varnok {
namespace {

using Kind = ChangelogLine::Kind;

constexpr size_t kNone = std::string_view::npos;
constexpr std::string_view kBold = "**";

std::string_view Trimmed(std::string_view text) {
  return qor::TrimStart(qor::TrimEnd(text, " \t\r"), " \t");
}

// Takes "[text](target)" off the front and gives its text.
std::optional<std::string_view> ConsumeLink(std::string_view& text) {
  if (!text.starts_with('[')) return std::nullopt;
  const size_t bracket = text.find(']');
  const size_t end = text.find(')', bracket);
  // With no "]", the second search starts at npos and fails too, so the index is read only when a
  // ")" follows the bracket.
  if (end == kNone || text[bracket + 1] != '(') return std::nullopt;
  const std::string_view label = text.substr(1, bracket - 1);
  text.remove_prefix(end + 1);
  return label;
}

// Takes "**text**" off the front and gives its text.
std::optional<std::string_view> ConsumeBold(std::string_view& text) {
  const size_t end = text.find(kBold, kBold.size());
  if (!text.starts_with(kBold) || end == kNone) return std::nullopt;
  const std::string_view inside = text.substr(kBold.size(), end - kBold.size());
  text.remove_prefix(end + kBold.size());
  return inside;
}

// Drops bold and code marks even when unpaired, and keeps a link's label without its target: "Fix
// **[x](y)**, `z`" becomes "Fix x, z". A "[" that begins no link is copied like any other
// character.
std::string Plain(std::string_view text) {
  std::string plain;
  while (!text.empty()) {
    if (qor::ConsumePrefix(text, kBold) || qor::ConsumePrefix(text, "`")) continue;
    if (const auto label = ConsumeLink(text)) {
      plain += *label;
    } else {
      plain += text.front();
      text.remove_prefix(1);
    }
  }
  return plain;
}

ChangelogEntry ParseHeading(std::string_view heading) {
  heading = update::WithoutVersionMark(heading);
  const size_t open = heading.find(" (");
  const size_t close = heading.find(')', open);
  ChangelogEntry entry{.version = std::string(Trimmed(heading.substr(0, open)))};
  // Without a closing bracket the date and title stay empty. "1.2 (May): Faster" goes on to give
  // "1.2", "May" and "Faster".
  if (close == kNone) return entry;
  entry.date = heading.substr(open + 2, close - open - 2);
  std::string_view title = heading.substr(close + 1);
  qor::ConsumePrefix(title, ":");
  entry.title = Trimmed(title);
  return entry;
}

ChangelogLine ParseLine(std::string_view line) {
  if (qor::ConsumePrefix(line, "- ")) {
    const auto lead = ConsumeBold(line);
    return {Kind::kBullet, Plain(lead.value_or("")), Plain(lead ? Trimmed(line) : line)};
  }
  // Tried on a copy, because a paragraph such as "**Note** text" must keep its bold words. Only a
  // line that is bold from end to end, and not empty inside, is a heading.
  std::string_view after_bold = line;
  const bool all_bold = !ConsumeBold(after_bold).value_or("").empty() && after_bold.empty();
  const bool heading = all_bold || qor::ConsumePrefix(line, "### ");
  return {heading ? Kind::kHeading : Kind::kParagraph, "", Plain(line)};
}

}  // namespace

std::vector<ChangelogEntry> ParseChangelog(std::string_view markdown) {
  std::vector<ChangelogEntry> entries;
  for (std::string_view line : qor::SplitLines(markdown)) {
    if (qor::ConsumePrefix(line, "## ")) {
      entries.push_back(ParseHeading(line));
    } else if (!entries.empty()) {
      entries.back().body.append(line).append("\n");
    }
  }
  for (ChangelogEntry& entry : entries) entry.body = std::string(qor::Trim(entry.body, "\n"));
  return entries;
}

const std::vector<ChangelogEntry>& Changelog() {
  static const std::vector<ChangelogEntry> entries = ParseChangelog(embedded::kChangelogText);
  return entries;
}

// The pointers are valid only as long as the caller's entries. With 1.4, 1.3 and 1.2 listed, lower
// 1.2 and upper 1.3 choose 1.3 alone: 1.4 is passed over and 1.2 ends the loop.
std::vector<const ChangelogEntry*> ChangelogSince(std::string_view lower, std::string_view upper,
                                                  std::span<const ChangelogEntry> entries) {
  std::vector<const ChangelogEntry*> chosen;
  // Only the entries above the first one that the upper version reaches are passed over.
  const auto first = std::ranges::find_if(entries, [upper](const ChangelogEntry& entry) {
    return !update::IsNewerVersion(entry.version, upper);
  });
  for (const ChangelogEntry& entry : std::span(first, entries.end())) {
    if (!lower.empty() && !update::IsNewerVersion(entry.version, lower)) break;
    chosen.push_back(&entry);
    if (lower.empty()) break;
  }
  return chosen;
}

std::vector<ChangelogLine> ChangelogLines(std::string_view body) {
  std::vector<ChangelogLine> lines;
  bool continues = false;
  for (const std::string_view raw : qor::SplitLines(body)) {
    if (Trimmed(raw).empty()) {
      continues = false;
      continue;
    }
    ChangelogLine line = ParseLine(Trimmed(raw));
    // `continues` is set only after a line was added, so lines.back() exists here. A blank line or
    // a heading clears it, and the next paragraph then starts a line of its own.
    if (continues && line.kind == Kind::kParagraph) {
      std::string& text = lines.back().text;
      // The text is empty after a bullet that has only its bold lead, and then no space is put in
      // front.
      text.append(text.empty() ? "" : " ").append(line.text);
    } else {
      continues = line.kind != Kind::kHeading;
      lines.push_back(std::move(line));
    }
  }
  return lines;
}

}  // namespace varnok
