#pragma once

#include <map>
#include <string>

#include "varnok/overlay/graphics_panel/rows.h"

namespace varnok::panel {

// The changes that the player is trying out: in effect at once, but in the settings file only once
// they are saved. UI thread only.
class Trial {
 public:
  // The value in effect.
  std::string Current(const Row& row) const;
  bool IsChanged(const Row& row) const { return saved_.contains(&row); }
  size_t changes() const { return saved_.size(); }
  bool comparing() const { return comparing_; }
  // One line a row, for a capture or the clipboard.
  std::string SettingsText() const;

  void Step(const Row& row, int direction);
  // Puts the saved values into effect until EndCompare.
  void StartCompare();
  void EndCompare();
  // False when the file could not be written; what is not in it then stays a change.
  bool Save();
  void Reset();

 private:
  using Values = std::map<const Row*, std::string>;

  void Apply(const Row& row, const std::string& value);
  void Apply(const Values& values);

  // What the changed rows were before.
  Values saved_;
  // What they are in the trial, while comparing.
  Values stash_;
  bool comparing_ = false;
  // Empty when none is being tried.
  std::string frame_rate_trial_;
};

}  // namespace varnok::panel
