/*
 * Judges knocks against the match's password and later answers whether an announced player may
 * enter. A right knock leaves a remembered name and a one-use credit; LetIn accepts either. Both
 * stores are bounded and lapse by the time that the caller passes in.
 */
#include "varnok/online/hosting/admission.h"

#include <algorithm>

#include "qor/base/text.h"
#include "varnok/online/hosting/note.h"
#include "varnok/online/net/server_datagrams.h"

namespace varnok::hosting {
namespace {

using namespace std::chrono_literals;

constexpr size_t kLongestName = 32;
constexpr size_t kHashDigits = 16;
constexpr size_t kMostNames = 64;
constexpr size_t kMostCredits = 24;
constexpr auto kNameLife = 120s;
constexpr auto kCreditLife = 10min;

// The name comes from a datagram and goes to the log, so control bytes and line breaks are taken
// out.
std::string Printable(std::string_view text) {
  std::string kept(text);
  std::erase_if(kept, [](uint8_t byte) { return byte < 0x20 || byte > 0x7E; });
  return kept;
}

}  // namespace

bool Admission::Knock(std::string_view knock, std::string_view password, Time now) {
  std::string name;
  std::string_view hash;
  // The name ends at the first zero byte and the hash follows it; without one both stay empty.
  if (const size_t zero = knock.find('\0'); zero != knock.npos) {
    name = Printable(knock.substr(0, std::min(zero, kLongestName)));
    hash = knock.substr(zero + 1, kHashDigits);
  }
  const bool right = password.empty() || hash == MatchPasswordHash(password);
  if (right && !password.empty()) Remember(qor::ToLower(name), now);
  Note("password: {} {}", name.empty() ? "a player" : name,
       right ? "showed the right one" : "showed a wrong one");
  return right;
}

void Admission::Remember(const std::string& name, Time now) {
  std::erase_if(remembered_until_, [now](const auto& entry) { return entry.second <= now; });
  // At the limit even a name already held is not renewed, but the credit below can still let that
  // player in.
  if (remembered_until_.size() < kMostNames) remembered_until_[name] = now + kNameLife;

  ForgetLapsedCredits(now);
  // A player's game knocks up to three times; that must not let three players in.
  std::erase_if(credits_, [&](const Credit& credit) { return credit.name == name; });
  if (credits_.size() < kMostCredits) credits_.push_back({name, now + kCreditLife});
}

bool Admission::LetIn(std::string_view name, std::string_view password, Time now) {
  if (password.empty()) return true;
  const std::string lower = qor::ToLower(name);
  ForgetLapsedCredits(now);
  // A credit is spent even when the name alone would do. Otherwise a player let in by name would
  // leave one behind for somebody else.
  const bool had_credit = UseCredit(lower);
  const auto remembered = remembered_until_.find(lower);
  return had_credit || (remembered != remembered_until_.end() && remembered->second > now);
}

bool Admission::UseCredit(const std::string& name) {
  if (credits_.empty()) return false;
  // With credits for "ann" and "bob", "bob" uses his own, while "cat" uses the oldest, that of
  // "ann".
  const auto own = std::ranges::find(credits_, name, &Credit::name);
  credits_.erase(own != credits_.end() ? own : credits_.begin());
  return true;
}

void Admission::ForgetLapsedCredits(Time now) {
  std::erase_if(credits_, [now](const Credit& credit) { return credit.expiry <= now; });
}

}  // namespace varnok::hosting
