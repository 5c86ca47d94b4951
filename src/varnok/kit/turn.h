#pragma once

#include <imgui.h>

namespace varnok::kit {

// Rotates what is drawn into the list while it lives. A positive angle turns clockwise.
class Turn {
 public:
  Turn(ImDrawList* draw, ImVec2 centre, float degrees)
      : draw_(draw), first_vertex_(draw->VtxBuffer.Size), centre_(centre), degrees_(degrees) {}
  Turn(const Turn&) = delete;
  Turn& operator=(const Turn&) = delete;
  ~Turn();

 private:
  ImDrawList* const draw_;
  const int first_vertex_;
  const ImVec2 centre_;
  const float degrees_;
};

}  // namespace varnok::kit
