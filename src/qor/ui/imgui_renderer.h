#pragma once

#include <memory>
#include <unordered_map>

#include "qor/ui/immediate_drawer.h"

struct ImDrawData;
struct ImDrawList;
struct ImTextureData;

namespace qor::ui {

// The renderer half of `ImGuiDrawer`: serves the current ImGui context's atlas textures and turns
// its draw lists into immediate draws. An `ImTextureID` is the address of an `ImmediateTexture`.
class ImGuiRenderer {
 public:
  ImGuiRenderer();

  // Without a drawer only the atlas's bookkeeping is done.
  void Render(ImDrawData& data, ImmediateDrawer* drawer, UIDrawContext& context);
  // Before the drawer that made them goes.
  void DropTextures();

 private:
  void ServeTexture(ImTextureData& texture, ImmediateDrawer* drawer);
  static void RenderList(const ImDrawList& list, ImmediateDrawer& drawer);

  std::unordered_map<const ImTextureData*, std::unique_ptr<ImmediateTexture>> textures_;
};

}  // namespace qor::ui
