/*
 * Turns the raw bindings and concept values of the seat's input record into compact log lines.
 * LogBindings walks the mapping's entries, each a list of bindings, down to input names, and
 * remembers the mapping's address so that repeated calls stay quiet. LogConcepts compares the
 * record with the last one it logged and writes a line only for a real difference. Both keep what
 * they logged in plain globals without a lock, so all calls have to come from one thread.
 */
#include "varnok/input/seat/concept_log.h"

#include <array>
#include <chrono>
#include <cmath>
#include <string>

#include "fmt/format.h"
#include "qor/base/clock.h"
#include "qor/logging/log.h"
#include "varnok/input/guest/layout.h"

namespace varnok {
namespace {

using namespace std::chrono_literals;
using qor::Clock;
namespace concepts = game::concepts;

constexpr uint32_t kMostEntryBytes = 0x400;
constexpr uint32_t kMostListBytes = 512;
constexpr uint32_t kLongestName = 28;
constexpr auto kLineInterval = 100ms;
constexpr float kValueChange = 0.02f;
constexpr float kShownValue = 0.001f;
// The low 40 bits. Higher bits are masked off before the comparison, so they can never cause a
// line.
constexpr uint64_t kDigitalBits = (uint64_t{1} << 40) - 1;
constexpr uint32_t kFirstDigital = 8;

struct LoggedConcepts {
  concepts::Analog analog{};
  uint64_t bits = 0;
  uint32_t entry = 0;
  Clock::time_point at{};
};

LoggedConcepts g_logged;
uint32_t g_logged_mapping = 0;

// Indexed by input code. Codes without a name give "?", and EntryText prints the number beside it,
// so such an input can still be told apart in the log.
const char* InputName(uint32_t input) {
  static constexpr std::array<const char*, 40> kNames{
      "?",  "?",  "Start", "Back", "Y",  "A",  "X", "B", "Dpad", "Dpad", "Dpad", "Dpad", "LT", "LB",
      "RT", "RB", "LS",    "RS",   "LX", "LY", "?", "?", "RX",   "RY",   "?",    "?",    "?",  "?",
      "LX", "LX", "LY",    "LY",   "?",  "?",  "?", "?", "RX",   "RX",   "RY",   "RY"};
  return input < kNames.size() ? kNames[input] : "?";
}

std::string EntryText(const GuestView& list_begin, const GuestView& list_end) {
  std::string text;
  // A binding is read only if it fits whole before the end, so a partial one at the tail is left
  // out.
  for (uint32_t at = list_begin.address(); at + game::binding::kSize <= list_end.address();
       at += game::binding::kSize) {
    const GuestView binding = list_begin.At(static_cast<int32_t>(at - list_begin.address()));
    const uint32_t input = binding.Get(game::binding::kInput);
    const std::string name =
        binding.Follow(game::binding::kName, game::kObjects).PrintableText(kLongestName);
    text += fmt::format("{}{}:{}{}{}", text.empty() ? "" : "/", InputName(input), input,
                        name.empty() ? "" : ":", name);
  }
  return text;
}

std::string BindingsText(const GuestView& mapping) {
  const GuestList entries(mapping.At(game::mapping::kEntriesOffset), game::kObjects);
  if (!entries.IsSound(kMostEntryBytes)) return {};
  std::string text;
  // The index doubles as the concept number in the text, so a skipped list must still use up its
  // number: with entry 1 empty the line reads c0, c2.
  for (uint32_t i = 0; (i + 1) * game::mapping::kEntrySize <= entries.bytes(); ++i) {
    const GuestList list(entries.begin.At(i * game::mapping::kEntrySize), game::kObjects);
    if (!list.begin || !list.IsSound(kMostListBytes)) continue;
    if (const std::string entry = EntryText(list.begin, list.end); !entry.empty()) {
      text += fmt::format(" c{}={}", i, entry);
    }
  }
  return text;
}

std::string AnalogText(const concepts::Analog& analog) {
  std::string text;
  for (size_t i = 0; i < analog.size(); ++i) {
    if (std::abs(analog[i]) > kShownValue) text += fmt::format(" c{}={:.2f}", i, analog[i]);
  }
  return text.empty() ? " none" : text;
}

std::string DownText(uint64_t bits) {
  std::string text;
  for (uint32_t bit = kFirstDigital; bit < 40; ++bit) {
    if (bits >> bit & 1) text += fmt::format(" {}", bit);
  }
  return text.empty() ? " none" : text;
}

// Compares with the last logged values, not the last seen ones, so a slow drift still adds up to a
// line: 0.00, 0.015, 0.03 logs at the third value.
bool HasChanged(const concepts::Analog& analog, uint64_t bits, uint32_t entry) {
  if (entry != g_logged.entry || bits != g_logged.bits) return true;
  for (size_t i = 0; i < analog.size(); ++i) {
    if (std::abs(analog[i] - g_logged.analog[i]) > kValueChange) return true;
  }
  return false;
}

}  // namespace

void LogBindings(const GuestView& mapper) {
  const GuestView mapping = mapper.Follow(game::mapper::kMapping, game::kObjects);
  if (!mapping || mapping.address() == g_logged_mapping) return;
  g_logged_mapping = mapping.address();
  const std::string text = BindingsText(mapping);
  QOR_LOG_INFO("VN native input: the seat's bindings (mapping {:08X}):{}", mapping.address(),
               text.empty() ? " none" : text);
}

void ForgetLoggedMapping() { g_logged_mapping = 0; }

void LogConcepts(const GuestView& record, const char* written) {
  const concepts::Analog analog = record.Get(concepts::kAllAnalog);
  const uint64_t bits = record.Get(concepts::kBits) & kDigitalBits;
  const uint32_t entry = record.Get(concepts::kEntry);
  const Clock::time_point now = Clock::now();
  // A change that comes too early is not lost: g_logged stays as it was, so the next call compares
  // against it again. One that reverts within the interval leaves no line.
  if (!HasChanged(analog, bits, entry) || now - g_logged.at < kLineInterval) return;
  QOR_LOG_INFO("VN native input: entry {:08X} analog{}; down{}{}", entry, AnalogText(analog),
               DownText(bits), written);
  g_logged = {analog, bits, entry, now};
}

}  // namespace varnok
