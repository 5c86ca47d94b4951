/*
 * Rotates, on destruction, the vertices added to a draw list since the object was made, in place
 * about its centre; earlier vertices stay put.
 */
#include "varnok/kit/turn.h"

#include <imgui_internal.h>

#include <cmath>
#include <numbers>

namespace varnok::kit {

Turn::~Turn() {
  if (degrees_ == 0) return;
  const float angle = degrees_ * std::numbers::pi_v<float> / 180;
  const float cos = std::cos(angle), sin = std::sin(angle);
  for (int i = first_vertex_; i < draw_->VtxBuffer.Size; ++i) {
    ImVec2& position = draw_->VtxBuffer[i].pos;
    position = centre_ + ImRotate(position - centre_, cos, sin);
  }
}

}  // namespace varnok::kit
