/*
 * Turns the captured terrain, the camera and the settings into one block of constants each frame,
 * has compute passes choose the tufts, and draws them into the game's colour and depth targets.
 * Either the level's map or the rings of cells place the tufts, as MapTufts::FillConstants
 * decides. The order in Apply matters: plants, map and rings are brought up to date first, the
 * constants are completed and uploaded next, and only then do the passes that read them run.
 * Counts and probe answers come back some frames later through read-backs.
 */
#include "prismark/scene/grass/grass.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "prismark/scene/grass/flags.h"
#include "prismark/scene/grass/probe.h"
#include "prismark/scene/grass/shaders.h"
#include "qor/base/bits.h"
#include "qor/logging/log.h"

namespace prismark {
namespace {

using grass::GrassConstants;
using grass::Pack;

// How the shaders get the guest's 16-bit heights back out of a texture of another format.
enum class HeightDecoding { kNone, kHalfFloatBits, kSignedNormalised };

// The result reaches the shaders as a number in k_decode, so the order of the enumerators counts.
// An example of the need: the bits 0x3C00 are the height 15360, but a half-float view gives them
// as 1.0. Without the unorm16 mark, or with another format, nothing is decoded.
HeightDecoding DecodingOf(const TerrainFrame& terrain) {
  if (!terrain.heightmap_unorm16) return HeightDecoding::kNone;
  const gfx::Format format = terrain.heightmap->format();
  if (format == gfx::Format::R16_FLOAT) return HeightDecoding::kHalfFloatBits;
  return format == gfx::Format::R16_SNORM ? HeightDecoding::kSignedNormalised
                                          : HeightDecoding::kNone;
}

}  // namespace

bool Grass::On() { return FLAGS_native_grass.Get(); }

// A negative density counts as none. Apply tests neither this nor On() itself.
bool Grass::Grows() { return FLAGS_native_grass_density.Get() > 0; }

// The state buffer, the shared buffers, the drawer and the ring placement are required, and
// without them ready_ stays false and Apply refuses. The map's passes and the water picture are
// optional and only cost a warning.
bool Grass::Initialize(gfx::RenderDevice* device) {
  // Room for the largest rings, 256 x 256 x 6 = 393216 slots of two Float4 (12 MiB), so new ring
  // settings never need a larger buffer.
  constexpr uint32_t kSlots = grass::kMostCellsAcross * grass::kMostCellsAcross * grass::kMostRings;
  device_ = device;
  const auto state = grass::MakeStorage(device, "state", kSlots * 2 * sizeof(Float4));
  // PlaceInRings binds this single texel wherever there is no water picture or no map texture, so
  // that its pass has a texture for every name.
  no_map_ = device->CreateTexture({.name = "Prismark grass map (none)",
                                   .width = 1,
                                   .height = 1,
                                   .format = gfx::Format::R8_UNORM});
  counts_read_back_.Initialize(device, "Prismark grass counts read back");
  probe_read_back_.Initialize(device, "Prismark grass probe read back");
  if (!state || !no_map_ || !buffers_.Initialize(device) || !drawer_.Initialize(device, buffers_)) {
    QOR_LOG_ERROR("[prismark] grass prototype: could not be set up");
    return false;
  }
  // Comes after buffers_.Initialize, because MakePass binds those buffers.
  if (!buffers_.MakePass(device, place_pass_, "Prismark grass place", kGrassPlaceComp)) {
    QOR_LOG_ERROR("[prismark] grass prototype: no placement pipeline");
    return false;
  }
  ready_ = place_pass_.Set({{"GrassState", state}});
  // After a failure here FillConstants returns false each frame, which sends Apply to the rings.
  if (!map_.Initialize(device, buffers_)) {
    QOR_LOG_WARN("[prismark] grass: no map passes (D152): the rings draw it");
  }
  if (!water_.Initialize(device, buffers_)) {
    QOR_LOG_WARN("[prismark] grass: no water picture (grass may grow under water)");
  }
  QOR_LOG_INFO("[prismark] grass prototype: {}",
               ready_ ? "ready (native_grass turns it on)" : "failed");
  return ready_;
}

bool Grass::Apply(gfx::Context* context, const TerrainFrame& terrain, gfx::Texture* color,
                  gfx::TextureView* color_view, gfx::Texture* depth, gfx::TextureView* depth_view,
                  uint64_t frame) {
  if (!ready_ || !terrain.captured || !terrain.heightmap) return Refuse("no terrain this frame");
  if (!color || !color_view || !depth || !depth_view) return Refuse("no scene targets");
  const grass::SceneViews scene{terrain.heightmap, color->shader_view(), depth->shader_view()};
  if (!scene.color || !scene.depth)
    return Refuse("the scene targets have no shader resource views");
  LookForPlants();
  map_.Update(device_);
  // The pipelines depend on the targets' formats and the game's depth test. This and the camera
  // check come before AdoptRings, so a refused frame leaves the generation, the clock and the
  // frame count as they were.
  const auto* pipelines =
      drawer_.DrawPass(color_view->format(), depth_view->format(), terrain.depth_function);
  if (!pipelines) return Refuse("no draw pipeline");
  const std::optional<grass::Position> camera = grass::CameraPosition(terrain.view.camera);
  if (!camera) return Refuse("the camera matrix is singular");

  // Must precede MakeConstants, which packs the rings and the generation that this may change.
  AdoptRings(grass::Rings::For(FLAGS_native_grass_radius.Get(), FLAGS_native_grass_cell.Get()),
             terrain.heightmap, frame);
  GrassConstants constants = MakeConstants(terrain, *camera, *color);
  // Also fills in the map's state when it returns false, so the ring placement learns of it too.
  const bool map_places = map_.FillConstants(constants);
  water_.BeginFrame(device_, *color, frame, constants);
  const bool probes = AskProbe(context, constants, frame);
  // The map, the water and the probe have all had their turn at the block by now; a value set
  // later would not reach this frame's shaders.
  if (!context->WriteBuffer(buffers_.constants, constants)) return false;
  ReportTerrain(terrain, *camera);
  // Comes before the placement because it clears the counters after a report; later, it would wipe
  // what this frame counted.
  ReportCounts(context, map_places, frame);
  map_.ReportLayout(context, frame);

  if (FLAGS_native_grass_gpu_time.Get()) timer_.Begin(context);
  // The parity uses the count before the increment, as k_map3 did in MakeConstants, so the half of
  // the colour sums emptied here is the half the shaders are told of. Advancing frames_ any
  // earlier would part the two.
  buffers_.BeginFrame(context, frames_++ % 2);
  map_places ? map_.Place(context, constants, scene, frame) : PlaceInRings(context, scene);
  RequestCounts(context, frame);
  if (probes) {
    constexpr uint64_t kProbeDelay = 3;
    // Asked for after the placement, which is given the question in k_probe. A request in frame
    // 100 is due in frame 103, and the answer starts at byte 16, behind four counters.
    probe_read_back_.Request(context, buffers_.counts, offsetof(grass::Counters, probe),
                             frame + kProbeDelay);
  }
  // The placement reads the colour and depth as textures, so they become targets only after it.
  context->SetRenderTarget(color_view, depth_view);
  drawer_.Draw(context, *pipelines, terrain, constants);
  water_.TakeSnapshot(context, constants, scene, frame);
  EndTiming(context);
  return true;
}

// The game's side may write the file only after the renderer has started.
void Grass::LookForPlants() {
  constexpr uint32_t kFramesPerAttempt = 300;
  // Tries in the first frame and then every 300th, about 5 s at 60 frames a second, until a
  // texture is loaded. The count rises after the test, hence no wait before the first try.
  if (plants_.texture || plant_attempts_++ % kFramesPerAttempt != 0) return;
  plants_ = grass::LoadPlants(device_);
  if (plants_.texture) drawer_.SetPlants(plants_.texture);
}

// Old states are not cleared: a higher generation, sent in k_lod, marks them as outdated. The new
// rings are adopted in any case, but only the four compared values and the heightmap's view raise
// it.
void Grass::AdoptRings(const grass::Rings& rings, gfx::TextureView* heightmap, uint64_t frame) {
  constexpr uint32_t kMostMessages = 12;
  const grass::Rings old = std::exchange(rings_, rings);
  std::string changes;
  if (rings.cells_across != old.cells_across) changes += "cells across, ";
  if (rings.count != old.count) changes += "rings, ";
  if (rings.cell_size != old.cell_size) changes += "cell size, ";
  if (rings.first_radius != old.first_radius) changes += "first ring, ";
  // In the first frame heightmap_ is still null, so this always differs and the generation is
  // already 1 when first packed.
  if (heightmap != heightmap_.get()) changes += "the heightmap's view";
  if (changes.empty()) return;
  heightmap_ = gfx::Ref<gfx::TextureView>(heightmap);
  // The first time, with earlier at 0, is the normal start and is not logged; the next twelve are.
  if (const uint32_t earlier = generation_++; earlier != 0 && earlier <= kMostMessages) {
    QOR_LOG_INFO("[prismark] grass: every tuft's state made again (frame {}): {}", frame, changes);
  }
}

GrassConstants Grass::MakeConstants(const TerrainFrame& terrain, const grass::Position& camera,
                                    const gfx::Texture& color) {
  // Starts at zero, so unused rings, an unasked probe and components that nothing fills stay zero.
  GrassConstants c{};
  c.k_scale = terrain.c20;
  c.k_offset = terrain.c21;
  c.k_uv = terrain.c22;
  c.SetView(terrain.view);
  // SetView fills only the first two components of k_depth. This third one is 1 where a greater
  // depth is nearer, and FillTimes sets the fourth.
  c.k_depth[2] = terrain.depth_function == gfx::CompareFunction::kGreater ||
                 terrain.depth_function == gfx::CompareFunction::kGreaterEqual;
  c.k_camera = Pack(camera[0], camera[1], camera[2], rings_.reach);
  for (uint32_t ring = 0; ring < rings_.count; ++ring) c.k_level[ring] = rings_.Level(ring, camera);
  // Takes two components from the first ring's level, so the loop above has to run first.
  c.k_grid = Pack(rings_.cell_size, rings_.cells_across, c.k_level[0][1], c.k_level[0][2]);
  c.k_params = Pack(FLAGS_native_grass_density.Get(), FLAGS_native_grass_height.Get(),
                    FLAGS_native_grass_slope.Get(), FLAGS_native_grass_green.Get());
  c.k_target =
      Pack(color.width(), color.height(), terrain.heightmap_width, FLAGS_native_grass_debug.Get());
  c.k_decode = Pack(DecodingOf(terrain), terrain.heightmap->format(), FLAGS_native_grass_hue.Get());
  c.k_lod = Pack(rings_.count, generation_, FLAGS_native_grass_steady.Get(), plants_.count);
  c.k_kinds = plants_.kinds;
  c.k_fix = Pack(FLAGS_native_grass_handoff.Get(), grass::RangedFlags::Read().fade_band,
                 FLAGS_native_grass_bounds.Get(), FLAGS_native_grass_fade_pass.Get());
  c.k_pops = Pack(FLAGS_native_grass_pops.Get(), frames_ + 2);
  c.k_lists = Pack(grass::kMostTufts);
  c.k_map3 = Pack(frames_ % 2);
  FillTimes(c);
  return c;
}

// The first call has no earlier time to measure from and assumes 1/60 s. The clock starts with
// that call too, so k_depth[3] begins at 0.
void Grass::FillTimes(GrassConstants& constants) {
  const qor::Clock::time_point now = qor::Clock::now();
  const double frame_seconds = last_time_ ? qor::ToSeconds(now - *last_time_) : 1.0 / 60;
  last_time_ = now;
  if (!first_time_) first_time_ = now;
  constants.k_depth[3] = qor::ToSeconds(now - *first_time_);
  const grass::RangedFlags flags = grass::RangedFlags::Read();
  // A stall of 2 s counts as 0.25 s, which limits how far a single frame can move the fades.
  constants.k_steps = Pack(flags.settle, flags.fade_time, std::clamp(frame_seconds, 0.0, 0.25));
}

// Delivers the answer that is due, and tells whether this frame asks a new question.
bool Grass::AskProbe(gfx::Context* context, GrassConstants& constants, uint64_t frame) {
  // Taking the answer comes first, as only one question may be under way at a time.
  if (const auto answer = probe_read_back_.Take(context, frame))
    AnswerGrassProbe(answer->id, answer->height);
  const std::optional<GrassQuestion> question = PendingGrassProbe();
  if (!question || probe_read_back_.under_way()) return false;
  constants.k_probe = Pack(question->x, question->z, true, question->id);
  return true;
}

void Grass::PlaceInRings(gfx::Context* context, const grass::SceneViews& scene) {
  // At most 393216 cells, which is 6144 groups of 64 threads. Rounding up covers a remainder, so
  // the last group may have threads beyond the last cell.
  const uint32_t cells = rings_.cells_across * rings_.cells_across * rings_.count;
  place_pass_.Dispatch(context,
                       {{"g_height", scene.heightmap},
                        {"g_sceneColor", scene.color},
                        {"g_sceneDepth", scene.depth},
                        {"g_water", water_.picture() ? water_.picture() : no_map_.get()},
                        {"g_map", map_.texture() ? map_.texture() : no_map_.get()}},
                       qor::DivRoundUp(cells, grass::kGroupThreads));
}

}  // namespace prismark
