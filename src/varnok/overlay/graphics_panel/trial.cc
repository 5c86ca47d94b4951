/*
 * Puts changed settings into effect at once while remembering what to go back to. Step records a
 * row's saved value in saved_ before the first change, and that entry is what marks the row as
 * changed. Comparing swaps the saved values in and keeps the trial ones in stash_; Save and Reset
 * both end it first, so they start from the trial values.
 */
#include "varnok/overlay/graphics_panel/trial.h"

#include "qor/cvar/registry.h"
#include "qor/logging/log.h"
#include "varnok/guest/frame_rate.h"
#include "varnok/menu/api/menu_api.h"
#include "varnok/settings/same_value.h"

namespace varnok::panel {
namespace {

std::string SettingKey(const Row& row) {
  return fmt::format("{}{}", row.name == kFrameRate ? "" : "cvar.", row.name);
}

// The flag's current value is one of the inputs, so Step calls this before Apply changes the flag.
std::string SavedValue(const Row& row) {
  return MenuSetting(SettingKey(row),
                     row.name == kFrameRate ? "60" : qor::cvar::GetFlagByName(row.name));
}

}  // namespace

std::string Trial::Current(const Row& row) const {
  if (row.name != kFrameRate) return qor::cvar::GetFlagByName(row.name);
  return frame_rate_trial_.empty() ? SavedValue(row) : frame_rate_trial_;
}

std::string Trial::SettingsText() const {
  std::string text = "Varnok Ostrel graphics settings (F8 panel)\n";
  for (const Row& row : Rows())
    text += fmt::format("{}: {}\n", row.label, ValueText(row, Current(row)));
  return text;
}

void Trial::Apply(const Row& row, const std::string& value) {
  if (row.name != kFrameRate) {
    qor::cvar::SetFlagByName(row.name, value);
    return;
  }
  // Back at the saved rate, the row follows the settings page again.
  frame_rate_trial_ = value == SavedValue(row) ? "" : value;
  // "unlimited" reads as 0, which is no limit.
  SetFrameRate(std::strtod(value.c_str(), nullptr));
}

void Trial::Apply(const Values& values) {
  for (const auto& [row, value] : values) Apply(*row, value);
}

void Trial::Step(const Row& row, int direction) {
  const std::string value = Stepped(row, Current(row), direction);
  // An entry that is already there stays, so later steps keep the first saved value.
  const auto saved = saved_.try_emplace(&row, SavedValue(row)).first;
  Apply(row, value);
  // Stepping back to the saved value, as from 1 to 1.05 and back, leaves no change behind.
  if (SameValue(saved->second, value)) saved_.erase(saved);
  QOR_LOG_INFO("VN graphics panel: {} {} (trial)", row.name, value);
}

void Trial::StartCompare() {
  // A second start would stash the saved values over the trial ones.
  if (std::exchange(comparing_, true)) return;
  for (const auto& [row, value] : saved_) stash_[row] = Current(*row);
  Apply(saved_);
  QOR_LOG_INFO("VN graphics panel: comparing with the saved settings");
}

void Trial::EndCompare() {
  if (!std::exchange(comparing_, false)) return;
  Apply(std::exchange(stash_, {}));
  QOR_LOG_INFO("VN graphics panel: the trial settings back");
}

bool Trial::Save() {
  // Current would otherwise return the saved values being compared, and those would be written.
  EndCompare();
  const size_t stored = std::erase_if(saved_, [this](const auto& change) {
    return SetMenuSetting(SettingKey(*change.first), Current(*change.first));
  });
  if (!saved_.empty()) {
    QOR_LOG_WARN("VN graphics panel: {} changes could not be saved", saved_.size());
    return false;
  }
  frame_rate_trial_.clear();
  QOR_LOG_INFO("VN graphics panel: {} changes saved as the player's settings", stored);
  return true;
}

void Trial::Reset() {
  EndCompare();
  Apply(saved_);
  frame_rate_trial_.clear();
  QOR_LOG_INFO("VN graphics panel: {} changes put back", saved_.size());
  saved_.clear();
}

}  // namespace varnok::panel
