#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnok::steam {

// The text of an account's localconfig.vdf with Steam Input off for the app. One value is replaced
// or a few lines are put in; every other byte stays. Empty for a text that is not understood.
std::optional<std::string> WithSteamInputOff(std::string_view config, uint32_t app_id);

}  // namespace varnok::steam
