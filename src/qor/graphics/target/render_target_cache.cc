/*
 * Works out which render targets a draw uses and how many EDRAM tiles each one takes, then passes
 * those tiles to them. Update turns the surface registers into keys, drops keys that share a base
 * and bounds the height. On the host path it then binds a target per key and lists the transfers
 * that bring over contents from earlier owners; on the interlock path it only asks for a barrier
 * where tiles belong to another view. Both paths use the ownership map, which has to be read
 * before a claim replaces the current owners.
 */
#include "qor/graphics/target/render_target_cache.h"

#include <algorithm>
#include <utility>

#include "qor/base/bits.h"
#include "qor/graphics/draw/edram_geometry.h"
#include "qor/logging/log.h"

namespace qor::graphics {

RenderTargetCache::RenderTargetCache(const RegisterFile& register_file,
                                     const memory::Memory& memory, uint32_t draw_resolution_scale_x,
                                     uint32_t draw_resolution_scale_y)
    : register_file_(register_file),
      draw_resolution_scale_x_(draw_resolution_scale_x),
      draw_resolution_scale_y_(draw_resolution_scale_y),
      extent_estimator_(register_file, memory) {}

void RenderTargetCache::ClearCache() { DestroyAllRenderTargets(/*shutting_down=*/false); }

void RenderTargetCache::BeginFrame() { surface_error_logged_ = false; }

void RenderTargetCache::DestroyAllRenderTargets(bool shutting_down) {
  // Bindings, transfers and ownership all refer to targets in created_, so they are emptied before
  // the targets themselves go.
  ownership_.Reset();
  render_targets_.fill(nullptr);
  for (std::vector<Transfer>& transfers : transfers_) {
    transfers.clear();
    if (shutting_down) transfers.shrink_to_fit();
  }
  created_.clear();
}

// The result is in guest rows: a host limit of 16384 at a vertical scale of 3 leaves 5461.
uint32_t RenderTargetCache::GetRenderTargetHeight(uint32_t pitch_tiles_at_32bpp,
                                                  xenos::MsaaSamples msaa_samples) const {
  return std::min(edram::SurfaceHeight(pitch_tiles_at_32bpp, msaa_samples),
                  GetMaxRenderTargetHeight() / draw_resolution_scale_y_);
}

bool RenderTargetCache::Update(bool is_rasterization_done,
                               reg::RB_DEPTHCONTROL normalized_depth_control,
                               uint32_t normalized_color_mask, const Shader& vertex_shader) {
  // Clearing first means that a failed or empty update leaves nothing bound from the previous
  // draw.
  render_targets_.fill(nullptr);
  for (std::vector<Transfer>& transfers : transfers_) transfers.clear();

  const auto info = register_file_.Get<reg::RB_SURFACE_INFO>();
  RenderTargetKey surface;
  if (!DescribeSurface(edram::PitchTiles(info.surface_pitch, info.msaa_samples), info.msaa_samples,
                       surface)) {
    return false;
  }
  if (!is_rasterization_done) return true;
  if (surface.IsEmpty()) return false;

  Keys keys = GetUsedKeys(surface, normalized_depth_control, normalized_color_mask);
  DropTargetsWithSharedBase(keys);
  // Leaving here spares a draw without targets the vertex interpretation below.
  if (keys == Keys{}) return true;
  const uint32_t height =
      std::min(extent_estimator_.EstimateMaxY(vertex_shader),
               GetRenderTargetHeight(surface.pitch_tiles_at_32bpp, surface.msaa_samples));
  if (GetPath() == Path::kHostRenderTargets) {
    BindHostRenderTargets(keys, height);
  } else {
    OrderInterlockedDraw(keys, height);
  }
  return true;
}

bool RenderTargetCache::DescribeSurface(uint32_t pitch_tiles_at_32bpp, xenos::MsaaSamples samples,
                                        RenderTargetKey& surface) {
  // In guest pixels; the host limit applies after scaling, so 1280 at scale 3 needs 3840.
  const uint32_t width = pitch_tiles_at_32bpp * edram::TileWidthPixels(samples, false);
  if (edram::IsValid(samples) && pitch_tiles_at_32bpp <= RenderTargetKey::kMaxPitchTiles &&
      width * draw_resolution_scale_x_ <= GetMaxRenderTargetWidth()) {
    surface =
        RenderTargetKey{.pitch_tiles_at_32bpp = pitch_tiles_at_32bpp, .msaa_samples = samples};
    return true;
  }
  // BeginFrame clears the flag, which limits the message to one per frame.
  if (!std::exchange(surface_error_logged_, true)) {
    QOR_GPU_LOG_ERROR("RenderTargetCache: Unsupported surface, {} pixels wide with {} samples",
                      width, 1u << static_cast<uint32_t>(samples));
  }
  return false;
}

RenderTargetKey RenderTargetCache::MakeDepthKey(RenderTargetKey surface, uint32_t base_tiles,
                                                xenos::DepthRenderTargetFormat format) {
  surface.base_tiles = base_tiles;
  surface.is_depth = 1;
  surface.resource_format = static_cast<uint32_t>(format);
  return surface;
}

// Formats that the host stores alike share a target, which spares the transfers between them.
RenderTargetKey RenderTargetCache::MakeColorKey(RenderTargetKey surface, uint32_t base_tiles,
                                                xenos::ColorRenderTargetFormat format) const {
  if (format == xenos::ColorRenderTargetFormat::k_8_8_8_8_GAMMA &&
      !IsGammaFormatHostStorageSeparate()) {
    format = xenos::ColorRenderTargetFormat::k_8_8_8_8;
  }
  surface.base_tiles = base_tiles;
  surface.resource_format = static_cast<uint32_t>(xenos::GetStorageColorFormat(format));
  return surface;
}

RenderTargetCache::Keys RenderTargetCache::GetUsedKeys(RenderTargetKey surface,
                                                       reg::RB_DEPTHCONTROL depth_control,
                                                       uint32_t color_mask) const {
  Keys keys;
  if (depth_control.z_enable || depth_control.stencil_enable) {
    const auto depth = register_file_.Get<reg::RB_DEPTH_INFO>();
    keys[kDepthSlot] = MakeDepthKey(surface, depth.depth_base, depth.depth_format);
  }
  for (uint32_t target = 0; target < xenos::kMaxColorRenderTargets; ++target) {
    if (draw_util::GetTargetColorMask(color_mask, target) == 0) continue;
    const auto color =
        register_file_.Get<reg::RB_COLOR_INFO>(reg::RB_COLOR_INFO::rt_register_indices[target]);
    keys[kFirstColorSlot + target] = MakeColorKey(surface, color.color_base, color.color_format);
  }
  return keys;
}

// A tile has one owner: the first colour target at a base wins, and depth gives way to colour.
void RenderTargetCache::DropTargetsWithSharedBase(Keys& keys) {
  // A dropped slot is empty by the time its turn comes, so it cannot drop others. With depth and
  // colours 0 and 2 at tile 0 and colour 1 at tile 720, only colours 0 and 1 remain.
  for (uint32_t winner = kFirstColorSlot; winner < kSlotCount; ++winner) {
    if (keys[winner].IsEmpty()) continue;
    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
      if (slot != winner && keys[slot].base_tiles == keys[winner].base_tiles)
        keys[slot] = RenderTargetKey();
    }
  }
}

// A target may run only up to the nearest other base, which keeps the tiles of one draw's targets
// apart: bases 0 and 720 leave the first at most 720 tiles.
uint32_t RenderTargetCache::GetTilesAvailable(RenderTargetKey key, const Keys& keys) {
  uint32_t available = xenos::kEdramTileCount;
  for (const RenderTargetKey other : keys) {
    if (other.IsEmpty() || other == key) continue;
    available = std::min(available, edram::TileDistance(key.base_tiles, other.base_tiles));
  }
  return available;
}

uint32_t RenderTargetCache::GetTilesUsed(RenderTargetKey key, const Keys& keys, uint32_t height) {
  // A partly covered row of tiles counts whole: 100 pixel rows with tiles 16 high take 7.
  const uint32_t rows = DivRoundUp(height, edram::TileHeightPixels(key.msaa_samples));
  return std::min(rows * key.GetPitchTiles(), GetTilesAvailable(key, keys));
}

void RenderTargetCache::BindHostRenderTargets(Keys keys, uint32_t height) {
  for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
    render_targets_[slot] = GetOrCreateRenderTarget(keys[slot]);
    // A target that could not be created must lose its key before the next loop, where the
    // remaining keys limit each other's tiles.
    if (render_targets_[slot] == nullptr) keys[slot] = RenderTargetKey();
  }
  for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
    const RenderTargetKey key = keys[slot];
    if (!key.IsEmpty())
      TakeOver(key, key.base_tiles, GetTilesUsed(key, keys, height), transfers_[slot]);
  }
}

void RenderTargetCache::TakeOver(RenderTargetKey key, uint32_t first_tile, uint32_t tile_count,
                                 std::vector<Transfer>& transfers) {
  const bool keeps_host_depth = key.is_depth && IsHostDepthEncodingDifferent(key.GetDepthFormat());
  // Claim rewrites the ranges that ForEach is walking, so the visitor only notes that a claim is
  // needed.
  bool changes_hands = false;
  ownership_.ForEach(
      first_tile, tile_count,
      [&](uint32_t start, uint32_t end, const EdramOwnership::Owners& owners) {
        if (owners.current == key) return;
        changes_hands = true;
        if (owners.current.IsEmpty()) return;
        Transfer transfer{start, end, FindRenderTarget(owners.current)};
        // When the last holder of host-precision depth is not the current owner, it is named as a
        // second source. It can be the very target that is taking over, getting its own tiles
        // back, or null if no target has held such depth.
        if (keeps_host_depth && owners.host_depth[key.resource_format] != owners.current) {
          transfer.host_depth_source = FindRenderTarget(owners.host_depth[key.resource_format]);
        }
        // Neighbouring stretches may differ only in owners that do not matter here, so 0 to 100
        // and 100 to 160 with equal sources become one transfer.
        if (!transfers.empty() && transfers.back().end_tiles == start &&
            transfers.back().source == transfer.source &&
            transfers.back().host_depth_source == transfer.host_depth_source) {
          transfers.back().end_tiles = end;
        } else {
          transfers.push_back(transfer);
        }
      });
  if (changes_hands) ownership_.Claim(key, first_tile, tile_count, keeps_host_depth);
}

// The interlock orders only the fragments of one pixel, and through another view the same tile is
// other pixels.
void RenderTargetCache::OrderInterlockedDraw(const Keys& keys, uint32_t height) {
  // All targets are checked before any claim. Tiles without an owner change hands but need no
  // barrier.
  bool overlaps = false;
  bool changes_hands = false;
  for (const RenderTargetKey key : keys) {
    ownership_.ForEach(key.base_tiles, GetTilesUsed(key, keys, height),
                       [&](uint32_t, uint32_t, const EdramOwnership::Owners& owners) {
                         changes_hands |= owners.current != key;
                         overlaps |= owners.current != key && !owners.current.IsEmpty();
                       });
  }
  // If this leads to PixelShaderInterlockFullEdramBarrierPlaced, ownership is reset, so the claims
  // have to come after it.
  if (overlaps) RequestPixelShaderInterlockBarrier();
  if (!changes_hands) return;
  for (const RenderTargetKey key : keys) {
    ownership_.Claim(key, key.base_tiles, GetTilesUsed(key, keys, height), false);
  }
}

void RenderTargetCache::PixelShaderInterlockFullEdramBarrierPlaced() {
  // On the host path the map says which target holds the contents, and a barrier does not change
  // that.
  if (GetPath() == Path::kPixelShaderInterlock) ownership_.Reset();
}

RenderTargetCache::RenderTarget* RenderTargetCache::GetOrCreateRenderTarget(RenderTargetKey key) {
  if (key.IsEmpty()) return nullptr;
  // A failed creation stays in the map as null, so it is not tried again until the targets are
  // destroyed.
  const auto [entry, is_new] = created_.try_emplace(ToWord(key));
  if (is_new) entry->second = CreateRenderTarget(key);
  return entry->second.get();
}

// Creates nothing; null stands for an unknown key as well as for a failed creation.
RenderTargetCache::RenderTarget* RenderTargetCache::FindRenderTarget(RenderTargetKey key) const {
  const auto entry = created_.find(ToWord(key));
  return entry == created_.end() ? nullptr : entry->second.get();
}

}  // namespace qor::graphics
