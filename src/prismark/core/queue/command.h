// What the game's rendering thread hands to the renderer. A command holds its own copy of all that
// the game may change once it goes on, in host byte order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "prismark/core/notes/game_notes.h"
#include "prismark/device/guest_surface.h"
#include "prismark/draw/notes/move_notes.h"
#include "prismark/profile/call.h"
#include "prismark/profile/guest_program.h"
#include "qor/base/bits.h"
#include "qor/graphics/guest/fetch_constants.h"

namespace prismark {

struct GuestRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct GuestPoint {
  int32_t x = 0, y = 0;
};

using GuestColor = std::array<float, 4>;

struct DrawCommand {
  // Guest data that lives only as long as the command buffer does.
  struct Copy {
    uint32_t guest_address = 0;
    uint32_t offset = 0;  // Into Command::copied_bytes.
    uint32_t size = 0;
  };

  Call call = Call::kDrawVertices;
  BoundSurfaces surfaces;
  // Null until the game has loaded one. Programs are never freed.
  const GuestProgram* vertex_program = nullptr;
  const GuestProgram* pixel_program = nullptr;
  std::array<Copy, 2> copies;
  uint32_t copy_count = 0;
};

struct ClearCommand {
  // Only those that are to be cleared.
  BoundSurfaces surfaces;
  bool clears_depth = false;
  bool clears_stencil = false;
  std::optional<GuestRect> rect;
  std::optional<GuestColor> color;
  double depth = 0;
  uint8_t stencil = 0;
};

// The flags word of a Resolve call.
struct ResolveFlags {
  static constexpr uint32_t kDepthSource = 4;

  uint32_t word = 0;

  // Below kDepthSource, the number of a render target.
  uint32_t source() const { return qor::Bits(word, 0, 3); }
  uint32_t fragment() const { return qor::Bits(word, 4, 4); }
  bool clears_color() const { return qor::Bits(word, 8, 1); }
  bool clears_depth() const { return qor::Bits(word, 9, 1); }
};

struct ResolveCommand {
  ResolveFlags flags;
  GuestSurface source;
  // Only when the resolve clears it.
  GuestSurface depth_surface;
  std::optional<GuestRect> source_rect;
  std::optional<qor::graphics::xenos::yu_gpu_texture_fetch_t> destination;
  std::optional<GuestPoint> destination_point;
  uint32_t level = 0;
  uint32_t slice = 0;
  uint32_t copy_dest_info = 0;  // Laid out as RB_COPY_DEST_INFO.
  std::optional<GuestColor> clear_color;
  double clear_depth = 0;
  uint8_t clear_stencil = 0;
  // The guest return address of the call, and whether that is the profile's scene resolve.
  uint32_t caller = 0;
  bool scene_copy = false;
};

struct BeginTilingCommand {
  uint32_t tile_count = 0;
  // What the tiles cover together.
  uint32_t width = 0, height = 0;
};

struct EndTilingCommand {
  bool has_destination = false;
};

struct QueryCommand {
  bool begins = false;
  bool ends = false;
  uint32_t sample_address = 0;
};

struct PresentCommand {
  std::optional<qor::graphics::xenos::yu_gpu_texture_fetch_t> front_buffer;
  // The swap that the frame waits for; 0: none.
  uint64_t swap_number = 0;
};

struct FrameEndCommand {
  uint32_t frame = 0;
  // The frame's commands, this one among them.
  uint32_t captured = 0;
};

struct ViewCommand {
  std::optional<std::array<float, 16>> view_projection;
};

struct UpscalePointCommand {};

struct AspectBoxCommand {
  bool on = false;
};

// In pixels of the 1280 x 720 layout.
struct HudMarkerCommand {
  float x = 0, y = 0;
};

struct ScopeViewCommand {
  ScopeViewNote view;
};

struct HideCrosshairCommand {};

struct WeaponLayerMoveCommand {
  WeaponLayerMove move;
};

struct AttachedCameraMoveCommand {
  AttachedCameraMove move;
};

struct Command {
  std::variant<std::monostate, DrawCommand, ClearCommand, ResolveCommand, BeginTilingCommand,
               EndTilingCommand, QueryCommand, PresentCommand, FrameEndCommand, ViewCommand,
               UpscalePointCommand, AspectBoxCommand, HudMarkerCommand, ScopeViewCommand,
               HideCrosshairCommand, WeaponLayerMoveCommand, AttachedCameraMoveCommand>
      payload;
  // These two stand apart from the payload so that a slot of the ring keeps their storage.
  // The register changes since the last command that had any, for ApplyRecord.
  std::vector<uint32_t> register_writes;
  std::vector<uint8_t> copied_bytes;
};

}  // namespace prismark
