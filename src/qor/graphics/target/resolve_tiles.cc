// The tiles that resolves clear and dump.
#include <algorithm>

#include "qor/base/bits.h"
#include "qor/graphics/draw/edram_geometry.h"
#include "qor/graphics/target/render_target_cache.h"

namespace qor::graphics {

// Both outputs of a target are set together: its key goes through ClaimForClear, which finds the
// image, moves the tiles' ownership and lists the transfers. Depth and colour share one surface,
// so pitch and sample count come from the depth info for both.
bool RenderTargetCache::PrepareHostRenderTargetsResolveClear(
    const draw_util::ResolveInfo& resolve_info, Transfer::Rectangle& clear_rectangle,
    RenderTarget*& depth_render_target, std::vector<Transfer>& depth_transfers,
    RenderTarget*& color_render_target, std::vector<Transfer>& color_transfers) {
  // Reset before the early returns below, so that a false result leaves null targets and empty
  // lists. ClaimForClear relies on it too, because it only appends to its list and filters it.
  depth_render_target = color_render_target = nullptr;
  depth_transfers.clear();
  color_transfers.clear();

  // Depth is 32 bits a sample, so its pitch is the key's.
  const draw_util::ResolveEdramInfo depth = resolve_info.depth_edram_info;
  RenderTargetKey surface;
  if (!DescribeSurface(depth.pitch_tiles, depth.msaa_samples, surface)) return false;
  const draw_util::Scissor& area = resolve_info.rectangle;
  // The target's height is rounded down to the resolve alignment, so that cutting the area at it
  // leaves an aligned bottom edge.
  const uint32_t bottom = std::min(
      area.bottom(), AlignDown(GetRenderTargetHeight(depth.pitch_tiles, depth.msaa_samples),
                               draw_util::kResolveAlignmentPixels));
  // ClaimForClear subtracts 1 from the rectangle's right and bottom edges, so an empty rectangle
  // must not get past here. The test also keeps `bottom - area.top` from wrapping.
  if (area.width == 0 || area.top >= bottom) return false;
  clear_rectangle = {area.left, area.top, area.width, bottom - area.top};

  Keys keys;
  if (resolve_info.IsClearingDepth()) {
    keys[kDepthSlot] = MakeDepthKey(surface, resolve_info.depth_surface_base,
                                    static_cast<xenos::DepthRenderTargetFormat>(depth.format));
  }
  if (resolve_info.IsClearingColor()) {
    keys[kFirstColorSlot] = MakeColorKey(
        surface, resolve_info.color_surface_base,
        static_cast<xenos::ColorRenderTargetFormat>(resolve_info.color_edram_info.format));
  }
  // With one base, both targets would claim the same tiles, though a tile can have only one
  // current owner.
  DropTargetsWithSharedBase(keys);
  depth_render_target = ClaimForClear(keys[kDepthSlot], keys, clear_rectangle, depth_transfers);
  color_render_target =
      ClaimForClear(keys[kFirstColorSlot], keys, clear_rectangle, color_transfers);
  return depth_render_target != nullptr || color_render_target != nullptr;
}

RenderTargetCache::RenderTarget* RenderTargetCache::ClaimForClear(
    RenderTargetKey key, const Keys& keys, const Transfer::Rectangle& rectangle,
    std::vector<Transfer>& transfers) {
  RenderTarget* const target = GetOrCreateRenderTarget(key);
  if (target == nullptr) return nullptr;

  const uint32_t tile_width = edram::TileWidthPixels(key.msaa_samples, key.Is64bpp());
  const uint32_t tile_height = edram::TileHeightPixels(key.msaa_samples);
  const uint32_t pitch = key.GetPitchTiles();
  // The run goes from the tile of the top left pixel to that of the bottom right one. For tiles of
  // 80 by 16 pixels, a pitch of 10 and a rectangle of 320 by 32 at (160, 32), `first` is 2 * 10 +
  // 2 = 22 and `last` is 3 * 10 + 5 = 35. Tiles 26 to 31 lie beside the rectangle but change owner
  // as well, so their contents have to be transferred.
  const uint32_t first = rectangle.y / tile_height * pitch + rectangle.x / tile_width;
  const uint32_t last = (rectangle.y + rectangle.height - 1) / tile_height * pitch +
                        (rectangle.x + rectangle.width - 1) / tile_width;
  // The run stops where the next target's base begins. If nothing is left of it, the target is
  // still returned, without transfers.
  const uint32_t end = std::min(last + 1, GetTilesAvailable(key, keys));
  if (first < end) TakeOver(key, key.base_tiles + first, end - first, transfers);
  // The clear overwrites whatever is inside the rectangle, so a transfer with no pixels outside it
  // is dropped. Passing null only counts the rectangles.
  std::erase_if(transfers, [&](const Transfer& transfer) {
    return transfer.GetRectangles(key, nullptr, &rectangle) == 0;
  });
  return target;
}

void RenderTargetCache::GetResolveCopyRectanglesToDump(
    uint32_t base_tiles, uint32_t row_length_used, uint32_t rows, uint32_t pitch_tiles,
    std::vector<ResolveCopyDumpRectangle>& rectangles) const {
  rectangles.clear();
  if (row_length_used == 0 || rows == 0 || pitch_tiles == 0) return;

  // `first` and `end` count from the span's first tile, through the unused ends of the rows.
  const auto append = [&](RenderTarget* owner, uint32_t first, uint32_t end) {
    // A run that begins in the unused end of a row really begins in the next row. With a pitch of
    // 10 and 6 tiles used, 17 becomes 20, and a run from 17 to 20 disappears.
    if (first % pitch_tiles >= row_length_used) first = AlignUp(first, pitch_tiles);
    if (owner == nullptr || first >= end) return;
    const uint32_t first_row = first / pitch_tiles;
    const uint32_t last_row = (end - 1) / pitch_tiles;
    // With the same pitch and used length, a run from 4 to 27 gives three rows from row 0,
    // starting at column 4 and ending at min(7, 6) = 6.
    rectangles.push_back({owner, first_row, last_row - first_row + 1, first % pitch_tiles,
                          std::min(end - last_row * pitch_tiles, row_length_used)});
  };

  // Neighbouring stretches may differ only in their host depth, which a dump does not read.
  RenderTargetKey owner;
  uint32_t owner_first = 0;
  uint32_t position = 0;
  // The span ends with the used part of its last row: three rows at a pitch of 10 with 6 used make
  // 26 tiles. Positions are summed from the stretches' lengths, so they count from the span's
  // start wherever that lies in EDRAM.
  ownership_.ForEach(base_tiles, (rows - 1) * pitch_tiles + row_length_used,
                     [&](uint32_t start, uint32_t end, const EdramOwnership::Owners& owners) {
                       if (owners.current != owner) {
                         append(FindRenderTarget(owner), owner_first, position);
                         owner = owners.current;
                         owner_first = position;
                       }
                       position += end - start;
                     });
  // A change of owner closes the run before it, so the last run has to be closed here.
  append(FindRenderTarget(owner), owner_first, position);
}

void RenderTargetCache::GetResolveCopyDispatchesToDump(
    uint32_t base_tiles, uint32_t row_length_used, uint32_t rows, uint32_t pitch_tiles,
    std::vector<ResolveCopyDumpRectangle>& rectangles,
    std::vector<ResolveCopyDumpRectangle::Dispatch>& dispatches) const {
  GetResolveCopyRectanglesToDump(base_tiles, row_length_used, rows, pitch_tiles, rectangles);
  dispatches.clear();
  for (const ResolveCopyDumpRectangle& rectangle : rectangles) {
    std::array<ResolveCopyDumpRectangle::Dispatch, ResolveCopyDumpRectangle::kMaxDispatches> own;
    const uint32_t count = rectangle.GetDispatches(pitch_tiles, row_length_used, own);
    // Only the entries that were written are copied. The flat list does not mark where one
    // rectangle's dispatches end.
    dispatches.insert(dispatches.end(), own.begin(), own.begin() + count);
  }
}

}  // namespace qor::graphics
