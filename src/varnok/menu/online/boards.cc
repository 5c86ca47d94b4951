/*
 * Fetches a list from the registry on a detached thread and turns the JSON answer into rows. A
 * fetch sends its request, picks the parser that fits its row type, and publishes the result under
 * the shared mutex before it clears the busy flag. Both row types go through one parsing routine
 * and differ only in the fields they read.
 */
#include "varnok/menu/online/boards.h"

#include <cstdlib>
#include <thread>

#include "varnok/online/registry/registry_request.h"

namespace varnok::menu {
namespace {

constexpr std::string_view kRows = "\"rows\"";

// A field whose text starts with no number gives 0.
int Number(std::string_view object, std::string_view field) {
  return static_cast<int>(std::strtol(JsonField(object, field).c_str(), nullptr, 10));
}

// Each object after the answer's "rows", up to `cap` that are kept.
template <typename Row, typename Read>
std::vector<Row> ParseRows(std::string_view answer, size_t cap, Read read) {
  std::vector<Row> rows;
  const size_t at = answer.find(kRows);
  if (at == answer.npos) return rows;
  for (std::string_view object : CutJsonObjects(answer.substr(at + kRows.size()), "{")) {
    // Counts kept rows, so nameless ones do not use up the cap.
    if (rows.size() >= cap) break;
    Row row = read(object);
    if (!row.name.empty()) rows.push_back(std::move(row));
  }
  return rows;
}

// Lets the worker choose a parser by row type at compile time.
template <typename Row>
std::vector<Row> ParseAny(std::string_view answer, size_t cap);

template <>
std::vector<LbRow> ParseAny(std::string_view answer, size_t cap) {
  return ParseLbRows(answer, cap);
}

template <>
std::vector<FriendRow> ParseAny(std::string_view answer, size_t cap) {
  return ParseFriendRows(answer, cap);
}

}  // namespace

std::vector<LbRow> ParseLbRows(std::string_view answer, size_t cap) {
  return ParseRows<LbRow>(answer, cap, [](std::string_view object) {
    return LbRow{.name = JsonField(object, "name"),
                 .score = Number(object, "score"),
                 .seconds = Number(object, "seconds"),
                 .captures = Number(object, "captures")};
  });
}

std::vector<FriendRow> ParseFriendRows(std::string_view answer, size_t cap) {
  return ParseRows<FriendRow>(answer, cap, [](std::string_view object) {
    return FriendRow{.name = JsonField(object, "name"),
                     .gid = JsonField(object, "gid"),
                     .server = JsonField(object, "server"),
                     .map = JsonField(object, "map")};
  });
}

template <typename Row>
void BoardFetch<Row>::Start(JsonLine request) {
  // Captures copies and never `this`, so the fetch object may be destroyed while the request runs.
  std::thread([shared = shared_, cap = cap_, request = std::move(request)] {
    std::string answer;
    const bool ok = RegistryRequest(request, answer);
    // A failed request publishes no rows and a total of 0, replacing the earlier answer.
    BoardCopy<Row> copy{.ok = ok, .answered = true};
    if (ok) {
      copy.rows = ParseAny<Row>(answer, cap);
      copy.total = Number(answer, "total");
    }
    std::lock_guard lock(shared->mutex);
    shared->copy = std::move(copy);
    // Cleared only after the copy is stored, so the next worker cannot start before this result is
    // in place.
    shared->busy.exchange(false);
  }).detach();
}

// Start is defined in this file, so each row type needs an instantiation here and a ParseAny of
// its own.
template class BoardFetch<LbRow>;
template class BoardFetch<FriendRow>;

}  // namespace varnok::menu
