#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "prismark/gfx/pass.h"

namespace prismark {

// In texels. An operation on a target rectangle without an area does nothing.
using BlitRect = gfx::Rect;

// Four 3-bit codes, red's lowest: 0 to 3 take that component, 4 gives zero and 5 one.
constexpr int32_t kIdentitySwizzle = 0x688;

struct BlitOptions {
  // Of a multisampled source; a negative `sample` averages them.
  int32_t samples = 1;
  int32_t sample = -1;
  bool swap_red_blue = false;
  float color_factor = 1;
  // The source stands for a target of such a format, and is clamped to that format's range.
  bool float_2_10_10_10 = false;
  bool fixed16 = false;
  int32_t swizzle = kIdentitySwizzle;  // For `kScaled` and `kGamma`.
  // For `kGamma`: the texture that DisplayGamma lays out; kind 0 is the table, 1 piecewise linear.
  gfx::TextureView* ramp = nullptr;
  uint8_t ramp_kind = 0;
  gfx::TextureView* stencil = nullptr;  // For `kDepthStencilPacked`.
  bool float24 = false;                 // Packed depth is 20e4 and not normalised.
  float tile_scale = 1;                 // For `kPackedToDepth`: host texels a guest sample, across.
};

// Copies and fills rectangles, and writes resolves into the guest-memory mirror. Every operation
// leaves its own pipeline, targets, viewport and scissor on the context. Owned by the renderer
// core; renderer thread only.
class Blitter {
 public:
  // Sources are plain 2D views. They are read one to one unless said to be stretched.
  enum class Source : uint8_t {
    kColor,
    kColorMsaa,
    kDepth,               // Into all four components of a colour target.
    kDepthMsaa,           // Likewise.
    kScaled,              // Colour, stretched with bilinear filtering.
    kGamma,               // Colour through the display ramp.
    kDepthScaled,         // Depth, stretched into a colour target.
    kDepthToDepth,        // Depth, stretched into a depth target.
    kDepthStencilPacked,  // Into four bytes: stencil, then depth from its lowest byte.
    kPackedToDepth,       // The reverse, stretched, with the halves of each tile exchanged.
    kFillColor,
    kFillDepthStencil,
  };

  // One resolve as the guest lays it out in memory.
  struct MirrorWrite {
    uint32_t address = 0;  // Physical.
    uint32_t width = 0, height = 0, pitch = 0;
    int32_t format = 0;  // Only the guest's three 32-bit float texture formats are written.
    bool tiled = false;
    uint32_t endian = 0;
    float scale_x = 1, scale_y = 1;  // Host texels a guest texel.
    uint32_t slice = 0;
  };

  Blitter() = default;
  Blitter(Blitter&&) = default;
  Blitter& operator=(Blitter&&) = default;

  bool Initialize(gfx::RenderDevice* device);

  // False when nothing was drawn, which a missing argument causes silently.
  bool Copy(gfx::Context* context, gfx::TextureView* source, Source kind,
            const BlitRect& source_rect, gfx::TextureView* target, const BlitRect& target_rect,
            const BlitOptions& options = {});
  void FillColor(gfx::Context* context, gfx::TextureView* target, const BlitRect& rect,
                 const std::array<float, 4>& color);
  // What is not given stays as it is.
  void FillDepthStencil(gfx::Context* context, gfx::TextureView* target, const BlitRect& rect,
                        std::optional<float> depth, std::optional<uint8_t> stencil);

  // `source` is a 2D-array view. Words beyond the mirror's end are left out. Changes the buffer's
  // contents only, never the pages' bookkeeping. False when nothing was dispatched.
  bool WriteToMirror(gfx::Context* context, gfx::TextureView* source, gfx::Buffer* mirror,
                     const MirrorWrite& write);

 private:
  struct Constants;
  // One for each source kind, then the two fills that write stencil.
  static constexpr size_t kPassCount = 14;

  bool Draw(gfx::Context* context, size_t pass, const Constants& constants,
            gfx::TextureView* target, const BlitRect& rect, gfx::PassInputs inputs = {});
  bool EnsureMirrorPass();

  gfx::RenderDevice* device_ = nullptr;
  gfx::Ref<gfx::Buffer> constants_;
  std::array<gfx::FullScreenPass, kPassCount> passes_;

  gfx::ComputePass mirror_pass_;
  gfx::Ref<gfx::Buffer> mirror_constants_;
  bool mirror_pass_tried_ = false;
};

}  // namespace prismark
