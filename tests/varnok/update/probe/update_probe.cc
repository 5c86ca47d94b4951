// Stands in for the front end: updates and restarts itself, and prints what it sees on the way.
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/socket.h>

#include <vector>

#include "qor/base/environment.h"
#include "qor/base/process.h"
#include "qor/cvar/sources.h"
#include "tests/support/wait.h"
#include "varnok/update/update.h"

int main(int argc, char** argv) {
  using namespace varnok::update;
  constexpr int kGameSocket = 40;
  qor::cvar::ApplyCommandLine({argv + 1, argv + argc});
  fmt::print("arguments {}, updated to {}, library path {}, socket {}\n",
             fmt::join(qor::OwnArguments(), "|"), qor::GetEnv("VN_UPDATED_TO").value_or("-"),
             qor::GetEnv("LD_LIBRARY_PATH").value_or("-"), fcntl(kGameSocket, F_GETFD) >= 0);
  dup2(socket(AF_INET, SOCK_DGRAM, 0), kGameSocket);

  // The states seen on the way go to standard error, for a person who watches an update.
  std::vector<int> seen{static_cast<int>(Get().state.load())};
  StartInBackground({});
  const bool ended = test::WaitUntil([&seen] {
    InstallInBackground();
    const State state = Get().state;
    if (seen.back() != static_cast<int>(state)) seen.push_back(static_cast<int>(state));
    return state == State::Checked || state == State::Installed || state == State::Failed;
  });
  fmt::print(stderr, "states {}\n", fmt::join(seen, " "));
  fmt::print("{}\n", Get().message());
  std::fflush(stdout);
  return ended && (Get().state != State::Installed || RelaunchSelf()) ? 0 : 1;
}
