#pragma once

#include <cstdint>
#include <mutex>

#include "qor/system/graphics_system.h"

namespace qor::graphics {

// The player's picture settings as a curve over 0..1.
struct PictureAdjust {
  // Clamps the values of vn_brightness and vn_gamma, and takes nearly neutral ones as neutral.
  static PictureAdjust FromSettings(double brightness, double gamma);

  double Apply(double value) const;
  bool operator==(const PictureAdjust&) const = default;

  // -1 to 1.
  double brightness = 0.0;
  double gamma = 1.0;
};

// The two display ramps as the guest has written them, identities at first. Any thread.
class GammaRamps {
 public:
  GammaRamps();

  // What a write of each GAMMA_RAMP register does; see project_values.h.
  void SetIndex(uint32_t index);
  void WriteTable(uint32_t value);
  void WritePwl(uint32_t value);

  // The ramps with the adjustment applied. The version counts the changes of the adjustment in its
  // high half and the guest's writes in its low half.
  void Read(const PictureAdjust& adjust, system::GammaRamp& ramp);

 private:
  std::mutex mutex_;
  system::GammaRamp written_;
  uint32_t index_ = 0;
  uint32_t write_count_ = 0;

  PictureAdjust adjust_;
  uint32_t adjust_count_ = 0;
  // The last result, since every presented frame asks.
  system::GammaRamp adjusted_;
};

}  // namespace qor::graphics
