/*
 * Gives each distinct guest surface a host texture, made on demand. `Get` turns the surface into a
 * key, finds or inserts the entry for that key and kind, and passes it to `Create` only when it is
 * new. The two Find functions look for other targets on the same EDRAM memory and pick by
 * `write_serial`, which those who write to the targets keep up to date. `EndFrame` advances the
 * frame count that `last_used` is measured against and sweeps out idle targets. `Initialize` has
 * to run first, since `Create` needs the device and the scales.
 */
#include "prismark/device/render_targets.h"

#include <fmt/format.h>

#include "qor/graphics/guest/xenos.h"
#include "qor/logging/log.h"

namespace prismark {
namespace {

namespace xenos = qor::graphics::xenos;

constexpr uint32_t kLargestSurface = xenos::kTexture2DCubeMaxWidthHeight;

std::string TargetName(const RenderTargets::Key& key, RenderTargets::Kind kind) {
  constexpr std::array kKindSuffixes{"", " reduced", " shadow"};
  return fmt::format("Prismark {} {}x{} base {}{}{}", key.depth ? "depth" : "color", key.width,
                     key.height, key.edram_base,
                     key.depth ? "" : fmt::format(" format {}", key.format),
                     kKindSuffixes[static_cast<size_t>(kind)]);
}

}  // namespace

RenderTargets::Key RenderTargets::SurfaceKey(const GuestSurface& surface) {
  uint32_t format = surface.format();
  if (!surface.depth) {
    // Formats with the same storage format get equal keys, so a guest that switches between them
    // keeps drawing into one target. Depth formats belong to another enumeration and stay as they
    // are.
    format = static_cast<uint32_t>(
        xenos::GetStorageColorFormat(static_cast<xenos::ColorRenderTargetFormat>(format)));
  }
  return {surface.depth, surface.edram_base(), surface.pitch(), surface.msaa(),
          format,        surface.width,        surface.height};
}

void RenderTargets::Initialize(gfx::RenderDevice* device, const RenderScale& scale) {
  device_ = device;
  scales_.fill(scale);
  depth_unorm24_ = DepthUnorm24Supported(device);
  if (!depth_unorm24_) {
    QOR_LOG_INFO(
        "[prismark] the device has no D24_UNORM_S8_UINT depth targets: the guest's D24S8 depth is "
        "D32_FLOAT_S8X24_UINT (D103)");
  }
}

HostTarget* RenderTargets::Get(const GuestSurface& surface, Kind kind) {
  if (surface.address == 0) return nullptr;
  // Tested before the map is touched, so a rejected surface leaves no entry behind. A side of
  // exactly the largest size still passes.
  if (surface.width > kLargestSurface || surface.height > kLargestSurface) {
    if (const auto ending = oversize_warnings_.Take()) {
      QOR_LOG_WARN(
          "[prismark] surface of {}x{} (pitch {}, EDRAM base {}, format {}) ignored: no Xenos "
          "surface is that large{}",
          surface.width, surface.height, surface.pitch(), surface.edram_base(), surface.format(),
          *ending);
    }
    return nullptr;
  }
  const Key key = SurfaceKey(surface);
  // Map nodes do not move, so pointers handed out earlier survive this insertion. An entry whose
  // `Create` failed stays with a null texture: the next call finds it, is not new, and returns
  // null without another attempt.
  const auto [entry, is_new] = targets_.try_emplace({key, kind});
  HostTarget& target = entry->second;
  target.last_used = frame_;
  if (is_new) Create(key, kind, target);
  return target.texture ? &target : nullptr;
}

void RenderTargets::Create(const Key& key, Kind kind, HostTarget& target) {
  target.made = frame_;
  target.format =
      key.depth ? HostDepthFormat(key.format, depth_unorm24_) : HostColorFormat(key.format);
  if (target.format == gfx::Format::kUnknown) {
    QOR_LOG_WARN("[prismark] render target format {} not supported", key.format);
    return;
  }
  target.scale = scale(kind);
  target.width = target.scale.HostWidth(key.width);
  target.height = target.scale.HostHeight(key.height);
  const std::string name = TargetName(key, kind);
  target.texture = device_->CreateTexture(
      {.name = name,
       .width = target.width,
       .height = target.height,
       .format = target.format,
       .bind = gfx::Bind::kShaderResource |
               (key.depth ? gfx::Bind::kDepthStencil : gfx::Bind::kRenderTarget)});
  if (!target.texture) {
    QOR_LOG_ERROR("[prismark] could not create the render target {}", name);
    return;
  }
  target.target_view = target.texture->target_view();
  target.shader_view = target.texture->shader_view();
  if (key.depth) target.stencil_view = target.texture->CreateView({.stencil = true});
  target.guest_width = key.width;
  target.guest_height = key.height;
  target.depth = key.depth;
  // `format` holds a value of either enumeration, so the depth flag must be tested along with it.
  target.float_depth =
      key.depth && key.format == static_cast<uint32_t>(xenos::DepthRenderTargetFormat::kD24FS8);
  target.reduced = kind == Kind::kReduced;
  target.shadow = kind == Kind::kShadow;
  QOR_LOG_INFO(
      "[prismark] new render target: {} (pitch {}, {}x MSAA in the guest, guest format {}; {}x{} "
      "on the host)",
      name, key.pitch, 1u << key.msaa, key.format, target.width, target.height);
}

// The key compares width and height last, so zeroing them gives the lower bound of one unbroken
// run of entries that differ only in size and kind. The walk ends at the first key outside that
// run. Only a higher serial replaces the candidate, so the first of equals wins.
template <typename Accept>
HostTarget* RenderTargets::FindLastWritten(Key like, Accept accept) {
  const auto sizeless = [](Key key) {
    key.width = key.height = 0;
    return key;
  };
  like = sizeless(like);
  HostTarget* last = nullptr;
  for (auto entry = targets_.lower_bound({like, Kind::kNormal});
       entry != targets_.end() && sizeless(entry->first.first) == like; ++entry) {
    HostTarget& target = entry->second;
    if (!target.texture || !accept(entry->first.second)) continue;
    if (!last || target.write_serial > last->write_serial) last = &target;
  }
  return last;
}

HostTarget* RenderTargets::FindMsaaAlias(const GuestSurface& surface, uint32_t& x_factor,
                                         uint32_t& y_factor) {
  if (surface.address == 0 || surface.msaa() == 0) return nullptr;
  // Samples become pixels of a single-sample surface. At 2X a pitch of 640 stays 640 and the
  // factors are 1 and 2; at 4X the pitch looked up is 1280 and both factors are 2. The factors are
  // not set on the early return.
  x_factor = surface.msaa() == static_cast<uint32_t>(xenos::MsaaSamples::k2X) ? 1 : 2;
  y_factor = 2;
  Key like = SurfaceKey(surface);
  like.msaa = 0;
  like.pitch *= x_factor;
  HostTarget* alias = FindLastWritten(like, [](Kind kind) { return kind != Kind::kShadow; });
  if (alias) alias->last_used = frame_;
  return alias;
}

HostTarget* RenderTargets::FindColorOverDepth(const GuestSurface& surface, Kind kind,
                                              uint64_t after_serial) {
  if (surface.address == 0 || !surface.depth || surface.msaa() != 0) return nullptr;
  Key like = SurfaceKey(surface);
  like.depth = false;
  like.format = static_cast<uint32_t>(xenos::ColorRenderTargetFormat::k_8_8_8_8);
  HostTarget* color = FindLastWritten(like, [kind](Kind other) { return other == kind; });
  // Strictly later: with `after_serial` 10, a target last written at 10 gives null and one written
  // at 11 is returned.
  return color && color->write_serial > after_serial ? color : nullptr;
}

Freed RenderTargets::EndFrame(uint64_t idle_frames) {
  Freed freed;
  if (++frame_ % kSweepInterval != 0) return freed;
  // With `idle_frames` at 600, a target last used in frame 600 survives the sweep of frame 1200,
  // as 600 is not more than 600, and goes in frame 1800. Entries without a texture stay, which
  // keeps failed keys from being tried again. The size is read here because the texture may end
  // with its entry.
  freed.count = std::erase_if(targets_, [&](const auto& entry) {
    const HostTarget& target = entry.second;
    const bool idle = target.texture && frame_ - target.last_used > idle_frames;
    if (idle) freed.bytes += TextureBytes(target.texture->desc());
    return idle;
  });
  return freed;
}

uint64_t RenderTargets::bytes() const {
  uint64_t sum = 0;
  for (const auto& [key, target] : targets_) {
    if (target.texture) sum += TextureBytes(target.texture->desc());
  }
  return sum;
}

}  // namespace prismark
