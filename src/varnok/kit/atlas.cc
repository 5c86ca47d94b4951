#include "varnok/kit/atlas.h"

#include <imgui_internal.h>

#include <cstring>

namespace varnok::kit {
namespace {

uint32_t g_atlas_number = 0;

bool CanHold(const ImFontAtlas& atlas, int width, int height) {
  const ImTextureData* texture = atlas.TexData;
  return texture && texture->Pixels && texture->Format == ImTextureFormat_RGBA32 && width > 0 &&
         height > 0 && width + atlas.TexGlyphPadding < atlas.TexMaxWidth &&
         height + atlas.TexGlyphPadding < atlas.TexMaxHeight;
}

// When the atlas runs out of room, ImGui drops the text sizes that the last two frames did not use
// and bakes them again once a screen asks for them. Screens that together need more than the atlas
// holds would then be repacked on every pass, so the sizes used since the display last changed are
// marked as used in each frame: the atlas grows to hold them all, and a resize lets the older ones
// go.
struct TextSizeKeeper {
  ImVec2 display{-1, -1};
  ImVec2 scale{-1, -1};
  int since_frame = 0;
};

bool DisplayChanged(const TextSizeKeeper& keeper, const ImGuiIO& io) {
  return keeper.display.x != io.DisplaySize.x || keeper.display.y != io.DisplaySize.y ||
         keeper.scale.x != io.DisplayFramebufferScale.x ||
         keeper.scale.y != io.DisplayFramebufferScale.y;
}

void KeepSizesInUse(ImGuiContext* context, ImGuiContextHook* hook) {
  auto& keeper = *static_cast<TextSizeKeeper*>(hook->UserData);
  const ImGuiIO& io = context->IO;
  ImFontAtlasBuilder* builder = io.Fonts->Builder;
  if (!builder) return;
  if (DisplayChanged(keeper, io)) {
    keeper = {io.DisplaySize, io.DisplayFramebufferScale, builder->FrameCount};
    return;
  }
  for (int i = 0; i < builder->BakedPool.Size; ++i) {
    ImFontBaked& baked = builder->BakedPool[i];
    if (!baked.WantDestroy && baked.LastUsedFrame >= keeper.since_frame) {
      baked.LastUsedFrame = builder->FrameCount;
    }
  }
}

void ForgetTextSizeKeeper(ImGuiContext*, ImGuiContextHook* hook) {
  IM_DELETE(static_cast<TextSizeKeeper*>(hook->UserData));
}

}  // namespace

std::optional<ImFontAtlasRect> FindAtlasRect(const AtlasSlot& slot) {
  if (slot.rect_id == ImFontAtlasRectId_Invalid || slot.atlas_number != g_atlas_number) {
    return std::nullopt;
  }
  ImFontAtlasRect rect;
  if (!ImGui::GetIO().Fonts->GetCustomRect(slot.rect_id, &rect)) return std::nullopt;
  return rect;
}

std::optional<AtlasBlock> AddAtlasRect(AtlasSlot& slot, int width, int height) {
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  slot = {.atlas_number = g_atlas_number};
  if (!CanHold(*atlas, width, height)) return std::nullopt;
  ImFontAtlasRect rect;
  slot.rect_id = atlas->AddCustomRect(width, height, &rect);
  if (slot.rect_id == ImFontAtlasRectId_Invalid) return std::nullopt;

  // Adding may have replaced the texture with a larger one.
  ImTextureData* texture = atlas->TexData;
  ImFontAtlasTextureBlockQueueUpload(atlas, texture, rect.x, rect.y, width, height);
  return AtlasBlock{static_cast<ImU32*>(texture->GetPixelsAt(rect.x, rect.y)), texture->Width};
}

std::optional<ImFontAtlasRect> PlacePixels(AtlasSlot& slot, int width, int height,
                                           std::span<const uint8_t> rgba) {
  return AtlasRect(slot, width, height, [&](AtlasBlock block) {
    const size_t row_size = width * sizeof(ImU32);
    for (int y = 0; y < height; ++y) std::memcpy(block.Row(y), &rgba[y * row_size], row_size);
  });
}

std::optional<ImFontAtlasRect> PlaceCoverage(AtlasSlot& slot, int width, int height,
                                             std::span<const uint8_t> coverage) {
  return AtlasRect(slot, width, height, [&](const AtlasBlock& block) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x)
        block.Row(y)[x] = IM_COL32(255, 255, 255, coverage[y * width + x]);
    }
  });
}

void AtlasQuad(ImDrawList* draw, const Rect& box, ImVec2 uv0, ImVec2 uv1, ImU32 colour) {
  draw->AddImage(ImGui::GetIO().Fonts->TexRef, box.min, box.max, uv0, uv1, colour);
}

void ForgetAtlasRects() { ++g_atlas_number; }

void KeepTextSizes() {
  ImGuiContext* context = ImGui::GetCurrentContext();
  for (const ImGuiContextHook& hook : context->Hooks) {
    if (hook.Callback == KeepSizesInUse) return;
  }
  ImGuiContextHook hook;
  hook.UserData = IM_NEW(TextSizeKeeper)();
  hook.Type = ImGuiContextHookType_NewFramePost;
  hook.Callback = KeepSizesInUse;
  ImGui::AddContextHook(context, &hook);
  hook.Type = ImGuiContextHookType_Shutdown;
  hook.Callback = ForgetTextSizeKeeper;
  ImGui::AddContextHook(context, &hook);
}

}  // namespace varnok::kit
