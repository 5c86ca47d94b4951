/*
 * Places tufts from the level's own map of its ground in two stages. When the map or a setting
 * that shapes the layout changes, one compute pass lays out every tuft of the level into a fixed
 * list; each frame a second pass goes through that list for the current view. Update must come
 * first, then FillConstants, and Place only when that returned true. Otherwise the caller places
 * tufts in rings, which can still use the texture.
 */
#include "prismark/scene/grass/map_tufts.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "prismark/scene/grass/flags.h"
#include "prismark/scene/grass/shaders.h"
#include "qor/base/bits.h"
#include "qor/logging/log.h"

namespace prismark::grass {
namespace {

using State = GrassMapData::State;

// The first cell of the first ring's size that the map covers along one axis, and how many it does.
std::pair<double, double> CoveredCells(double origin, double length, double cell_size) {
  // Rounds down, not towards zero, so a map with a negative origin keeps its edge. From -10 m over
  // 25 m in cells of 0.45 m: the floor of -22.2 is -23, the ceiling of 33.3 is 34, so 57 cells.
  const double first = std::floor(origin / cell_size);
  return {first, std::ceil((origin + length) / cell_size) - first};
}

}  // namespace

// Both passes share the same buffers: the layout writes the tufts and their count, and the pass
// for the view binds them under other names. The list takes 196608 x 16 bytes, 3 MiB. Any failure
// ends the chain and leaves has_passes_ false.
bool MapTufts::Initialize(gfx::RenderDevice* device, const Buffers& buffers) {
  const auto tufts = MakeStorage(device, "map tufts", kMostTufts * sizeof(Float4));
  const auto colours = MakeStorage(device, "map tuft colours", kMostTufts * sizeof(Float4));
  count_ = MakeStorage(device, "map tuft count", sizeof(Float4));
  has_passes_ =
      tufts && colours && count_ &&
      count_read_back_.Initialize(device, "Prismark grass map tuft count read back") &&
      buffers.MakePass(device, layout_pass_, "Prismark grass map tufts laid out",
                       kGrassLayOutComp) &&
      buffers.MakePass(device, in_view_pass_, "Prismark grass map tufts in view",
                       kGrassInViewComp) &&
      layout_pass_.Set(
          {{"GrassAllOut", tufts}, {"GrassAllState", colours}, {"GrassAllCount", count_}}) &&
      in_view_pass_.Set(
          {{"GrassAll", tufts}, {"GrassAllState", colours}, {"GrassAllCountIn", count_}});
  return has_passes_;
}

void MapTufts::Update(gfx::RenderDevice* device) {
  std::shared_ptr<const GrassMapData> current = CurrentGrassMap();
  // Version 0 means that no map has been adopted yet, so a current map of version 0 changes
  // nothing.
  if (current->version == (map_ ? map_->version : 0)) return;
  map_ = std::move(current);
  // These come from a level file.
  const bool is_finite = std::isfinite(map_->origin_x + map_->origin_z + map_->cell_size);
  state_ = is_finite ? map_->state : State::kNone;
  texture_ = nullptr;
  // The key holds settings but not the map, so a new map has to clear it to be laid out at all.
  layout_key_.reset();
  if (state_ == State::kGiven) return MakeTexture(device);
  QOR_LOG_INFO("[prismark] grass: {}", state_ == State::kBeingRead
                                           ? "the level's map is being read (no grass yet)"
                                           : "no level map (grass from the screen's colour)");
}

void MapTufts::MakeTexture(gfx::RenderDevice* device) {
  const GrassMapData& map = *map_;
  texture_ = device->CreateTexture({.name = "Prismark grass map",
                                    .width = map.width,
                                    .height = map.height,
                                    .format = gfx::Format::R8_UNORM},
                                   gfx::TextureData{map.cells});
  if (!texture_) {
    state_ = State::kNone;
    QOR_LOG_WARN("[prismark] grass: the level's map ({} x {}) could not be made a texture",
                 map.width, map.height);
    return;
  }
  // Every cell that is not zero counts as grass; LayOut skips its pass when there is none.
  grass_cells_ = map.cells.size() - std::ranges::count(map.cells, 0);
  QOR_LOG_INFO(
      "[prismark] grass: the level's map, {} x {} cells of {:.2f} m from {:.0f}, {:.0f} ({:.0f} "
      "m2 of grass): tufts only there, decided from the world alone (D151)",
      map.width, map.height, map.cell_size, map.origin_x, map.origin_z,
      static_cast<double>(grass_cells_) * map.cell_size * map.cell_size);
}

State MapTufts::state() const { return FLAGS_native_grass_map.Get() ? state_ : State::kNone; }

// Returns whether the map's own passes can place the tufts. The map's state is packed before any
// return, so the ring placement knows of it either way.
bool MapTufts::FillConstants(GrassConstants& constants) const {
  constants.k_map = Pack(state());
  if (state() != State::kGiven) return false;
  const GrassMapData& map = *map_;
  const RangedFlags flags = RangedFlags::Read();
  constants.k_map = Pack(state(), map.origin_x, map.origin_z, std::max(map.cell_size, 0.01f));
  constants.k_map2 = Pack(map.width, map.height, flags.edge, flags.edge_fade);

  // A level file may claim any extent, and the layout has a thread for each cell of it.
  constexpr double kMostLayoutCells = 0x1p31;
  // Doubles keep the extent and the product of cells from overflowing before the limit is tested.
  // With cells of 0.45 m, 2^31 of them make a square of about 20.8 km.
  const double cell_size = constants.k_grid[0], map_cell_size = map.cell_size;
  const auto [first_x, across] = CoveredCells(map.origin_x, map.width * map_cell_size, cell_size);
  const auto [first_z, down] = CoveredCells(map.origin_z, map.height * map_cell_size, cell_size);
  if (!has_passes_ || across * down > kMostLayoutCells) return false;
  constants.k_all = Pack(first_x, first_z, across, down);

  const Float4& row_y = constants.k_wvp[1];
  // The length of the matrix's y row is the clip height of one metre, and half the viewport's
  // height turns that into pixels, before the division by w. With a row length of 1.732, a scale
  // of 1 and 1080 pixels this is 935, so at w = 100 a height of 0.45 m covers about 4.2 pixels.
  const float pixels_per_metre = std::abs(constants.k_ndc_scale[1]) *
                                 std::hypot(row_y[0], row_y[1], row_y[2]) *
                                 constants.k_viewport[3] / 2;
  constants.k_all2 = Pack(kMostTufts, 0.5 * flags.pixels, 1.5 * flags.pixels, pixels_per_metre);
  return true;
}

void MapTufts::Place(gfx::Context* context, const GrassConstants& constants,
                     const SceneViews& scene, uint64_t frame) {
  // Holds the number of plant kinds, cell size, both edge distances, density and height. A setting
  // that the layout pass comes to depend on has to join them, or its change would leave the old
  // list in use.
  const LayoutKey key{constants.k_lod[3],  constants.k_grid[0],   constants.k_map2[2],
                      constants.k_map2[3], constants.k_params[0], constants.k_params[1]};
  if (std::exchange(layout_key_, key) != key) LayOut(context, constants, frame);
  // Always 3072 groups, enough for a full list, because the real count is known only on the GPU
  // and is bound as GrassAllCountIn.
  in_view_pass_.Dispatch(
      context,
      {{"g_height", scene.heightmap}, {"g_sceneColor", scene.color}, {"g_sceneDepth", scene.depth}},
      kMostTufts / kGroupThreads);
}

void MapTufts::LayOut(gfx::Context* context, const GrassConstants& constants, uint64_t frame) {
  constexpr uint32_t kMostGroupsAcross = 32768;
  constexpr uint64_t kReadDelay = 4;
  // Zeroed even when nothing is dispatched below, so that a map without grass does not keep the
  // last map's tufts.
  context->UpdateBuffer(count_, 0, gfx::AsBytes(Float4{}));
  const auto cells = static_cast<uint64_t>(double{constants.k_all[2]} * constants.k_all[3]);
  const uint32_t groups = qor::DivRoundUp(cells, kGroupThreads);
  if (grass_cells_ != 0 && groups != 0) {
    // Spreads the groups over two axes to stay within the limit of 65535 per axis. For 100000
    // groups that is 32768 by 4, and the surplus lies past the last cell. The 2^31 cells that
    // FillConstants allows give 1024 down.
    layout_pass_.Dispatch(context, {{"g_map", texture_}}, std::min(groups, kMostGroupsAcross),
                          qor::DivRoundUp(groups, kMostGroupsAcross));
  }
  count_read_back_.Request(context, count_, 0, frame + kReadDelay);
}

void MapTufts::ReportLayout(gfx::Context* context, uint64_t frame) {
  const std::optional<uint32_t> count = count_read_back_.Take(context, frame);
  if (!count) return;
  // The count may exceed the list: 250000 is logged as 196608 laid out of 250000.
  QOR_LOG_INFO("[prismark] grass: {} tufts laid out on the level's map{} (D152)",
               std::min(*count, kMostTufts),
               *count > kMostTufts ? fmt::format(" (of {}: no room for more)", *count) : "");
}

}  // namespace prismark::grass
