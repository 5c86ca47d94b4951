/*
 * Lists the frame rates for a screen and fits a chosen rate into that list. Rates travel as text
 * and become numbers only for comparing.
 */
#include "varnok/settings/frame_rates.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "qor/base/text.h"
#include "varnok/guest/frame_rate.h"

namespace varnok {
namespace {

constexpr int kRateStep = 30;
constexpr int kHighestRate = 240;
// Offered on any screen.
constexpr int kAssuredRate = 60;

// "unlimited" counts as a number above any rate offered, so that it compares as the highest
// choice.
int NumberOf(std::string_view rate) {
  return rate == kUnlimitedRate ? 100000 : qor::LeadingInteger<int>(rate);
}

}  // namespace

std::vector<std::string> RatesOffered(int refresh, int cap) {
  // One is added so that a screen that reports 59 or 119 Hz still gets 60 or 120.
  int limit = refresh > 0 ? refresh + 1 : kHighestRate;
  if (cap > 0) limit = std::min(limit, cap);
  // The clamp comes after the cap, so a cap of 45 still offers 30 and 60.
  limit = std::clamp(limit, kAssuredRate, kHighestRate);

  std::vector<std::string> rates;
  for (int rate = kRateStep; rate <= limit; rate += kRateStep)
    rates.push_back(std::to_string(rate));
  if (cap <= 0) rates.emplace_back(kUnlimitedRate);
  return rates;
}

std::string RateInForce(std::string_view chosen, std::span<const std::string> offered) {
  std::string in_force = std::to_string(kRateStep);
  for (const std::string& rate : offered) {
    if (rate == chosen) return rate;
    // The list rises, so the last match is the nearest below: of 30, 60, 90 and 120, a choice of
    // 100 gets 90, and "unlimited" gets 120 when it is not offered.
    if (rate != kUnlimitedRate && NumberOf(rate) <= NumberOf(chosen)) in_force = rate;
  }
  return in_force;
}

std::string RateOfFlags() {
  if (!FLAGS_vn_unlock_fps.Get()) return std::to_string(kRateStep);
  const double limit = FLAGS_vn_max_fps.Get();
  return limit > 0 ? fmt::format("{:.0f}", std::trunc(limit)) : std::string(kUnlimitedRate);
}

}  // namespace varnok
