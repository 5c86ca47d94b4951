/*
 * Checks that a game's device layout has its fields filled in, and names all the missing ones in a
 * single warning.
 */
#include "prismark/profile/profile.h"

#include <fmt/format.h>

#include <string_view>
#include <vector>

#include "qor/logging/log.h"

namespace prismark {

bool DeviceLayoutComplete(const DeviceLayout& layout, const char* who) {
  const auto known = [](uint32_t offset) { return offset != kUnknownOffset; };
  // The slot bit has a range instead of a mere presence test: slot 31 sits 31 bits below slot 0,
  // so 31 puts it at bit 0, and 63 is the top of the 64-bit mask. `kUnknownOffset` fails the upper
  // limit.
  const std::pair<std::string_view, bool> fields[] = {
      {"command_buffer_write", known(layout.command_buffer_write)},
      {"vs_constants_dirty", known(layout.vs_constants_dirty)},
      {"ps_constants_dirty", known(layout.ps_constants_dirty)},
      {"fetch_constants_dirty", known(layout.fetch_constants_dirty)},
      {"fetch_dirty_slot0_bit",
       layout.fetch_dirty_slot0_bit >= 31 && layout.fetch_dirty_slot0_bit <= 63},
      {"fetch_constants", known(layout.fetch_constants)},
      {"vs_float_constants", known(layout.vs_float_constants)},
      {"ps_float_constants", known(layout.ps_float_constants)},
      {"bool_loop_constants", known(layout.bool_loop_constants)},
  };
  std::vector<std::string_view> missing;
  for (const auto& [name, present] : fields) {
    if (!present) missing.push_back(name);
  }
  if (missing.empty()) return true;
  QOR_LOG_WARN("[prismark] {}: the profile's device layout lacks {}; off", who,
               fmt::to_string(fmt::join(missing, ", ")));
  return false;
}

}  // namespace prismark
