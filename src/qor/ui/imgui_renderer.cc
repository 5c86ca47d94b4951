/*
 * Carries a finished ImGui frame over to an immediate drawer. Each `Render` first brings the
 * textures up to date, which stores the address of every live one as its ImGui ID, and then
 * replays the draw lists, whose commands find their textures through those IDs. The map owns the
 * textures, so an ID is good only while its entry stands.
 */
#include "qor/ui/imgui_renderer.h"

#include <imgui.h>

#include <cstddef>

namespace qor::ui {
namespace {

// `RenderList` passes ImGui's vertices on by a pointer cast, without converting them, so both
// layouts must agree.
static_assert(sizeof(ImDrawVert) == sizeof(ImmediateVertex) &&
              offsetof(ImDrawVert, uv) == offsetof(ImmediateVertex, u) &&
              offsetof(ImDrawVert, col) == offsetof(ImmediateVertex, color));
static_assert(sizeof(ImDrawIdx) == sizeof(uint16_t));

// Every desktop GPU has textures of this size.
constexpr int kMaxAtlasSize = 8192;

ImmediateTexture* TextureOf(const ImTextureRef& reference) {
  return reinterpret_cast<ImmediateTexture*>(reference._TexData ? reference._TexData->TexID
                                                                : reference._TexID);
}

}  // namespace

ImGuiRenderer::ImGuiRenderer() {
  ImGuiIO& io = ImGui::GetIO();
  // The first flag makes ImGui hand its textures over through `ImDrawData::Textures`. The second
  // lets a list outgrow what 16-bit indices reach, since each command then brings a vertex offset,
  // passed on as `base_vertex`.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures | ImGuiBackendFlags_RendererHasVtxOffset;
  io.Fonts->TexDesiredFormat = ImTextureFormat_RGBA32;
  io.Fonts->TexMaxWidth = io.Fonts->TexMaxHeight = kMaxAtlasSize;
}

void ImGuiRenderer::Render(ImDrawData& data, ImmediateDrawer* drawer, UIDrawContext& context) {
  for (ImTextureData* texture : *data.Textures) ServeTexture(*texture, drawer);
  if (!drawer) return;
  drawer->Begin(context, data.DisplaySize.x, data.DisplaySize.y);
  for (const ImDrawList* list : data.CmdLists) RenderList(*list, *drawer);
  drawer->End();
}

void ImGuiRenderer::DropTextures() { textures_.clear(); }

void ImGuiRenderer::ServeTexture(ImTextureData& texture, ImmediateDrawer* drawer) {
  if (texture.Status == ImTextureStatus_Destroyed) return;
  if (texture.Status == ImTextureStatus_WantDestroy) {
    // Entries are keyed by address, so one left behind could be mistaken for a later texture
    // allocated at the same place.
    textures_.erase(&texture);
    texture.SetTexID(ImTextureID_Invalid);
    texture.SetStatus(ImTextureStatus_Destroyed);
    return;
  }
  // An immediate texture cannot change, so any update of the atlas makes a new one.
  std::unique_ptr<ImmediateTexture>& made = textures_[&texture];
  if (texture.Status != ImTextureStatus_OK) made.reset();
  // Status alone does not decide this: after `DropTextures`, or a frame without a drawer, a
  // texture is marked OK but has no entry or an empty one, and is made here on the next chance.
  if (!made && drawer && texture.Pixels) {
    made = drawer->CreateTexture(texture.Width, texture.Height, ImmediateTextureFilter::kLinear,
                                 /*repeat=*/false, texture.Pixels);
  }
  // Null when nothing was made, which `RenderList` takes as a reason to skip the draw.
  texture.SetTexID(reinterpret_cast<ImTextureID>(made.get()));
  texture.SetStatus(ImTextureStatus_OK);
}

void ImGuiRenderer::RenderList(const ImDrawList& list, ImmediateDrawer& drawer) {
  if (list.IdxBuffer.empty()) return;
  drawer.BeginDrawBatch({
      .vertices = {reinterpret_cast<const ImmediateVertex*>(list.VtxBuffer.Data),
                   static_cast<size_t>(list.VtxBuffer.Size)},
      .indices = {list.IdxBuffer.Data, static_cast<size_t>(list.IdxBuffer.Size)},
  });
  for (const ImDrawCmd& command : list.CmdBuffer) {
    ImmediateTexture* texture = TextureOf(command.TexRef);
    // Without its texture, text would be drawn as solid boxes.
    if (command.ElemCount == 0 || !texture) continue;
    drawer.Draw({
        .count = command.ElemCount,
        .index_offset = command.IdxOffset,
        .base_vertex = command.VtxOffset,
        .texture = texture,
        .scissor = true,
        .scissor_left = command.ClipRect.x,
        .scissor_top = command.ClipRect.y,
        .scissor_right = command.ClipRect.z,
        .scissor_bottom = command.ClipRect.w,
    });
  }
  drawer.EndDrawBatch();
}

}  // namespace qor::ui
