// The lists that the registry keeps for pages 3, 4 and 5: every player by score, the players signed
// in, and the scoreboard of the joined server. Each page fetches on a worker thread of its own
// while it shows; the worker shares only its `Shared` record, so it may outlive the menu.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "varnok/online/net/json_line.h"

namespace varnok::menu {

// A row of the leaderboard or the scoreboard; the scoreboard has no time or captures.
struct LbRow {
  std::string name;
  int score = 0;
  int seconds = 0;
  int captures = 0;
};

// A player signed in; `gid` is empty while the player is in the menus.
struct FriendRow {
  std::string name;
  std::string gid;
  std::string server;
  std::string map;
};

// The rows of an answer's "rows", up to `cap`. Rows without a name are left out.
std::vector<LbRow> ParseLbRows(std::string_view answer, size_t cap);
std::vector<FriendRow> ParseFriendRows(std::string_view answer, size_t cap);

template <typename Row>
struct BoardCopy {
  std::vector<Row> rows;
  // The leaderboard's count of every player.
  int total = 0;
  // The last request was answered.
  bool ok = false;
  // A fetch has ended at least once.
  bool answered = false;
};

// One page's fetches. UI thread, but for the worker, which touches only `Shared`.
template <typename Row>
class BoardFetch {
 public:
  BoardFetch(double period, size_t cap) : period_(period), cap_(cap) {}

  // Starts a worker when the period has passed since the last and none runs. `request` is only
  // called then.
  template <typename MakeRequest>
  void FetchWhenDue(double now, MakeRequest request) {
    if (now - last_start_ <= period_ || shared_->busy) return;
    last_start_ = now;
    shared_->busy = true;
    Start(request());
  }
  // The next frame of the page fetches.
  void FetchAtOnce() { last_start_ = -100; }
  BoardCopy<Row> Copy() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->copy;
  }
  bool busy() const { return shared_->busy; }

 private:
  struct Shared {
    std::mutex mutex;
    BoardCopy<Row> copy;
    std::atomic<bool> busy = false;
  };

  void Start(JsonLine request);

  const double period_;
  const size_t cap_;
  double last_start_ = -100;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

struct Boards {
  BoardFetch<LbRow> leaderboard{15, 50};
  BoardFetch<FriendRow> friends{5, 200};
  BoardFetch<LbRow> scoreboard{3, 64};
  // The friends page's selection.
  int friend_row = 0;
};

}  // namespace varnok::menu
