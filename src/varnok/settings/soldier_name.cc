/*
 * Settles the name and id that the player uses and lets the online registry replace the name for
 * this run. ApplyPlayerIdentity loads or makes both, sets them, and starts a check on a background
 * thread. At most one check is held in g_name_check, until PollNameCheck or FinishNameCheck ends
 * it through TakeCheck. A name granted by the registry is not written to the settings, so the next
 * start asks for the saved one again.
 */
#include "varnok/settings/soldier_name.h"

#include <future>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "qor/base/text.h"
#include "qor/logging/log.h"
#include "varnok/app/info/mode.h"
#include "varnok/guest/identity.h"
#include "varnok/online/registry/registry_request.h"
#include "varnok/online/text_filter/text_filter.h"
#include "varnok/settings/flags.h"
#include "varnok/settings/settings.h"

namespace varnok {
namespace {

constexpr size_t kMaxNameLength = 15;

struct NameCheck {
  // The name that the registry grants; empty when it gave none.
  std::future<std::string> answer;
  // The id that goes with the checked name, set again together with the name that the registry
  // grants.
  uint32_t id;
};

std::optional<NameCheck> g_name_check;

std::string CleanName(std::string_view text) {
  std::string kept(text);
  std::erase_if(
      kept, [](char c) { return !qor::IsLetter(c) && !qor::IsDigit(c) && c != '_' && c != ' '; });
  // The end is trimmed after the cut, which may fall behind a space: "Soldier of the North" is cut
  // to "Soldier of the " and then loses that space.
  return std::string(qor::TrimEnd(qor::TrimStart(kept).substr(0, kMaxNameLength)));
}

std::string MakeName(std::random_device& random) {
  std::string name;
  do {
    // The remainder is 0 to 8999, so the number has four digits, from 1000 to 9999.
    name = fmt::format("Soldier{}", random() % 9000 + 1000);
  } while (!text_filter::NameAllowed(name));
  return name;
}

std::string SavedName(Settings& settings, std::random_device& random) {
  std::string name = CleanName(settings.View("player_name"));
  if (!text_filter::NameAllowed(name)) {
    QOR_LOG_INFO(
        "VN name: the saved name is not allowed (profanity): the player chooses a new one");
    // The emptied name makes the next branch create one, so the player has a usable name until
    // choosing another.
    name.clear();
    settings.Set("player_name_chosen", "");
    settings.Set("player_name_refused", "1");
  }
  if (name.empty()) {
    name = MakeName(random);
    settings.Set("player_name", name);
  }
  return name;
}

uint32_t SavedId(Settings& settings, std::random_device& random) {
  // A text that is only partly hexadecimal is no id, even where it begins with digits.
  const std::optional<uint64_t> stored =
      qor::ParseInteger<uint64_t>(settings.View("player_id"), /*base=*/16);
  // Only the low 32 bits count, and 0 means no id: a stored 100000000 in hexadecimal becomes 0,
  // and a new id is made.
  auto id = static_cast<uint32_t>(stored.value_or(0));
  if (id != 0) return id;
  do {
    id = random();
  } while (id == 0);
  settings.Set("player_id", fmt::format("{:08X}", id));
  return id;
}

// Gives the flag's name when it has one left after cleaning and the filter allows it, else the
// saved one.
std::string NameForThisRun(std::string saved) {
  const std::string wanted = CleanName(FLAGS_vn_player_name.Get());
  if (wanted.empty()) return saved;
  if (text_filter::NameAllowed(wanted)) return wanted;
  QOR_LOG_INFO("VN name: vn_player_name is not allowed (profanity): not used");
  return saved;
}

bool AnswersWithin(std::chrono::seconds time) {
  // A time of zero only looks and does not wait. A check must be pending.
  return g_name_check->answer.wait_for(time) == std::future_status::ready;
}

// Ends the pending check. False when the registry gave no name although the request has ended.
bool TakeCheck(bool done) {
  // Taken out first, so that no check is pending whichever way this returns. Dropping a packaged
  // task's future does not wait for its thread, so an unanswered request does not hold up the
  // game.
  NameCheck check = *std::exchange(g_name_check, std::nullopt);
  if (!done) {
    QOR_LOG_INFO("VN name: the backend did not answer in 3 s; playing as {}", PlayerName());
    return true;
  }
  const std::string granted = check.answer.get();
  if (granted.empty()) return false;
  if (granted == PlayerName()) {
    QOR_LOG_INFO("VN name: {} is free online", granted);
  } else {
    // Logged before the identity changes, while PlayerName() is still the name that was asked for.
    QOR_LOG_INFO("VN name: {} is taken online; playing as {} this time", PlayerName(), granted);
    SetPlayerIdentity(granted, check.id);
  }
  return true;
}

}  // namespace

void ApplyPlayerIdentity(const std::filesystem::path& user_dir) {
  if (FLAGS_server.Get()) return;
  Settings settings = Settings::Of(user_dir);
  // A copy to compare with afterwards, so that the file is written only when a name, an id or a
  // mark has changed.
  const Settings::Values loaded = settings.values();
  std::random_device random;
  const std::string name = NameForThisRun(SavedName(settings, random));
  const uint32_t id = SavedId(settings, random);
  if (settings.values() != loaded) settings.Save();
  // The identity comes before the check, because TakeCheck compares the answer with PlayerName().
  SetPlayerIdentity(name, id);
  StartNameCheck(name, id);
}

void NameChosen(std::string_view name) {
  SetPlayerIdentity(name, PlayerId());
  StartNameCheck(name, PlayerId());
}

void StartNameCheck(std::string_view name, uint32_t id) {
  if (FLAGS_server.Get() || FLAGS_vn_online_host.Is("") || name.empty()) return;
  JsonLine request;
  request.Text("op", "name").Text("name", name).Text("id", fmt::format("{:08X}", OnlinePlayerId()));
  // The task owns its request, so the detached thread needs nothing from this call once it
  // returns.
  std::packaged_task ask([request = std::move(request)] {
    std::string reply;
    return RegistryRequest(request, reply) ? JsonField(reply, "name") : std::string();
  });
  // The future is taken before the task moves into its thread. Assigning it drops an earlier
  // check, whose answer is then ignored.
  g_name_check = NameCheck{ask.get_future(), id};
  std::thread(std::move(ask)).detach();
}

bool PollNameCheck(bool force) {
  if (!g_name_check) return true;
  const bool done = AnswersWithin({});
  if (done || force) TakeCheck(done);
  // With `force` the check has ended either way, and the current name stays if no answer was
  // ready.
  return done || force;
}

void FinishNameCheck() {
  if (g_name_check && !TakeCheck(AnswersWithin(kNameCheckTime))) {
    QOR_LOG_INFO("VN name: no answer from the backend; playing as {}", PlayerName());
  }
}

}  // namespace varnok
