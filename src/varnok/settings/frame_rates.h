// Which frame rates a screen is offered. A rate is a whole number as text, or "unlimited".
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

inline constexpr std::string_view kUnlimitedRate = "unlimited";

// In rising order. `refresh` is 0 when unknown, and `cap` is a limit outside the game, or 0.
std::vector<std::string> RatesOffered(int refresh, int cap);
// The chosen rate when it is offered, else the nearest below it.
std::string RateInForce(std::string_view chosen, std::span<const std::string> offered);
// The choice that the frame-rate flags stand for.
std::string RateOfFlags();

}  // namespace varnok
