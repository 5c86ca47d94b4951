#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <set>

#include "prismark/device/guest_surface.h"
#include "prismark/device/host_formats.h"
#include "qor/logging/log_limit.h"

namespace prismark {

// The host's stand-in for one guest surface.
struct HostTarget {
  gfx::Ref<gfx::Texture> texture;
  gfx::TextureView* target_view = nullptr;  // Render-target or depth-stencil view.
  gfx::TextureView* shader_view = nullptr;
  gfx::Ref<gfx::TextureView> stencil_view;  // Depth targets only.
  uint32_t width = 0, height = 0;           // On the host.
  uint32_t samples = 1;                     // Whatever the guest's mode is.
  uint32_t guest_width = 0, guest_height = 0;
  gfx::Format format = gfx::Format::kUnknown;
  bool depth = false;
  bool float_depth = false;  // The guest's depth is 20e4.
  bool reduced = false;
  bool shadow = false;
  RenderScale scale;
  // Frame numbers of the owner.
  uint64_t last_used = 0;
  uint64_t made = 0;

  // Kept by those who write to the target: the running count of target writes at the last one,
  // the resolved texture that the last draw read as packed data, and whether that draw blended.
  uint64_t write_serial = 0;
  uint32_t packed_read_address = 0;
  uint64_t packed_read_serial = 0;
  bool blended = false;
};

// Gives every distinct guest surface a host target of its own. A target stays where it is until
// `EndFrame` frees it. Owned by the renderer core; renderer thread only.
class RenderTargets {
 public:
  enum class Kind : uint8_t {
    kNormal,
    kReduced,  // The 3D view, drawn below the output size for a temporal upscaler.
    kShadow,
  };

  // What tells surfaces apart. Colour formats that are stored alike count as one.
  struct Key {
    bool depth;
    uint32_t edram_base, pitch, msaa, format, width, height;

    auto operator<=>(const Key&) const = default;
  };

  static Key SurfaceKey(const GuestSurface& surface);

  // All three kinds start with this scale.
  void Initialize(gfx::RenderDevice* device, const RenderScale& scale);
  const RenderScale& scale(Kind kind = Kind::kNormal) const {
    return scales_[static_cast<size_t>(kind)];
  }
  void set_scale(Kind kind, const RenderScale& scale) {
    scales_[static_cast<size_t>(kind)] = scale;
  }
  bool depth_unorm24() const { return depth_unorm24_; }

  // Makes the target at first use. Null without a surface, and for one that cannot have a target;
  // such a failure is logged and not retried.
  HostTarget* Get(const GuestSurface& surface, Kind kind = Kind::kNormal);
  // The last written single-sample target that lies over a multisampled surface's memory; the
  // factors are its pixels for each of the surface's.
  HostTarget* FindMsaaAlias(const GuestSurface& surface, uint32_t& x_factor, uint32_t& y_factor);
  // The last written 8_8_8_8 target over a depth surface's memory, if written after that serial.
  HostTarget* FindColorOverDepth(const GuestSurface& surface, Kind kind, uint64_t after_serial);

  void MarkShadow(const GuestSurface& surface) { shadow_surfaces_.insert(SurfaceKey(surface)); }
  const std::set<Key>& shadow_surfaces() const { return shadow_surfaces_; }

  // Every 600th frame, frees the targets that were not handed out for more than `idle_frames`.
  Freed EndFrame(uint64_t idle_frames);
  uint64_t frame() const { return frame_; }

  size_t size() const { return targets_.size(); }
  uint64_t bytes() const;

 private:
  void Create(const Key& key, Kind kind, HostTarget& target);
  // Among the targets whose keys begin like `like`, up to and with the format.
  template <typename Accept>
  HostTarget* FindLastWritten(Key like, Accept accept);

  gfx::RenderDevice* device_ = nullptr;
  bool depth_unorm24_ = false;
  std::array<RenderScale, 3> scales_;
  std::map<std::pair<Key, Kind>, HostTarget> targets_;
  std::set<Key> shadow_surfaces_;
  uint64_t frame_ = 0;
  qor::LogLimit oversize_warnings_{16};
};

}  // namespace prismark
