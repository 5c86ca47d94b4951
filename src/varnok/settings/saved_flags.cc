#include "varnok/settings/saved_flags.h"

namespace varnok {

std::string SavedFlags::Get(std::string_view flag) {
  // Taken before the values, so that a change after them shows at the next call.
  const uint64_t settings_now = settings_.changes();
  const uint64_t flags_now = qor::cvar::FlagWrites();
  auto found = read_.find(flag);
  const bool first = found == read_.end();
  if (first) found = read_.emplace(std::string(flag), Read{}).first;
  Read& read = found->second;
  if (first || read.settings_at != settings_now || read.flags_at != flags_now) {
    const std::string_view saved = settings_.SavedFlag(flag);
    read.text = saved.empty() ? flags_.Get(flag) : saved;
    read.settings_at = settings_now;
    read.flags_at = flags_now;
  }
  return read.text;
}

}  // namespace varnok
