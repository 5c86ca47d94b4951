/*
 * Carries out resolves on the GPU: part of a host target is copied into the texture that stands
 * for the destination's guest memory. Copy plans the rectangles in guest pixels, turns them into
 * host pixels and runs the blit; it gives nothing when the resolve is skipped. Commit then marks
 * the guest memory as covered by the texture and may write it to the mirror. Clear works on the
 * targets themselves, so it has to come after the copy has read them.
 */
#include "prismark/core/resolver.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "prismark/capture/tracker/guest_address.h"
#include "qor/graphics/guest/registers.h"
#include "qor/graphics/guest/texture_util.h"
#include "qor/logging/log.h"

namespace prismark {
namespace {

namespace xenos = qor::graphics::xenos;
using ColorFormat = xenos::ColorRenderTargetFormat;
using TextureFetch = xenos::yu_gpu_texture_fetch_t;

// Texture fetch constants count their pitch in units of 32 texels, so a pitch of 40 means 1280
// texels.
constexpr uint32_t kPitchUnit = 32;

// How much of `size` lies beyond `origin`. A negative origin counts as far outside.
uint32_t Beyond(uint32_t size, int32_t origin) {
  // The cast turns a negative origin into a huge number, which min cuts to the size. For a size of
  // 1280, origin 1000 leaves 280, and origin -8 leaves 0.
  return size - std::min(size, static_cast<uint32_t>(origin));
}

BlitRect CutTo(BlitRect rect, uint32_t width, uint32_t height) {
  // Only the extent shrinks; the origin never moves. At x 1200 a width of 200 becomes 80 within
  // 1280. A rectangle with a negative origin is therefore dropped whole, not trimmed to its
  // visible part.
  rect.width = std::min(rect.width, Beyond(width, rect.x));
  rect.height = std::min(rect.height, Beyond(height, rect.y));
  // Also keeps the origin small enough to be scaled.
  return rect.width != 0 && rect.height != 0 ? rect : BlitRect{};
}

// Makes a pair fit for a copy of pixel to pixel. The origins stay, so what is lost is at the right
// and the bottom.
void TakeSmallerSize(BlitRect& a, BlitRect& b) {
  a.width = b.width = std::min(a.width, b.width);
  a.height = b.height = std::min(a.height, b.height);
}

GuestRect SourceRect(const ResolveCommand& command, const GuestSurface& surface) {
  return command.source_rect.value_or(
      GuestRect{0, 0, static_cast<int32_t>(surface.width), static_cast<int32_t>(surface.height)});
}

BlitRect ToBlitRect(const GuestRect& rect) {
  // Works in 64 bits because the difference of two 32-bit edges can overflow 32 signed bits.
  // Reversed edges, such as 10 to 4, give 0 instead of a huge unsigned size.
  const auto span = [](int64_t from, int64_t to) {
    return static_cast<uint32_t>(std::max(from, to) - from);
  };
  return {rect.left, rect.top, span(rect.left, rect.right), span(rect.top, rect.bottom)};
}

// The scaled kinds are chosen before the sample count is looked at. That holds because Plan
// refuses a scaled copy from a multisampled target.
Blitter::Source SourceKind(const ResolveCopy& copy) {
  using enum Blitter::Source;
  const bool depth = copy.read->depth;
  if (copy.scaled) return depth ? kDepthScaled : kScaled;
  if (copy.read->samples > 1) return depth ? kDepthMsaa : kColorMsaa;
  return depth ? kDepth : kColor;
}

BlitOptions OptionsFor(const ResolveCommand& command, const HostTarget& read) {
  // Fixed-point targets hold -32 to 32, where the textures of the same layout hold -1 to 1.
  constexpr int kFixedRangeExponent = 5;
  const auto info =
      qor::graphics::FromWord<qor::graphics::reg::RB_COPY_DEST_INFO>(command.copy_dest_info);
  const auto source_is = [&](ColorFormat a, ColorFormat b) {
    const auto format = static_cast<ColorFormat>(command.source.format());
    return !command.source.depth && (format == a || format == b);
  };
  const bool from_fixed = source_is(ColorFormat::k_16_16, ColorFormat::k_16_16_16_16);
  const bool to_fixed = info.copy_dest_format == xenos::TextureFormat::k_16_16 ||
                        info.copy_dest_format == xenos::TextureFormat::k_16_16_16_16;
  // The guest's exponent bias becomes a power of two. Between two fixed-point formats 5 is taken
  // off: with a bias of 0 the factor is 1/32, which brings 32 down to 1.
  const int exponent = info.copy_dest_exp_bias - (from_fixed && to_fixed ? kFixedRangeExponent : 0);
  // A mask of samples, of which the lowest one set is used: 4 gives sample 2. Zero needs its own
  // case, since countr_zero would give 32 for it; -1 then stands for no single sample.
  const uint32_t fragment = command.flags.fragment();
  return {.samples = static_cast<int32_t>(read.samples),
          .sample = fragment != 0 ? std::countr_zero(fragment) : -1,
          .swap_red_blue = info.copy_dest_swap != 0,
          .color_factor = std::ldexp(1.0f, exponent),
          .float_2_10_10_10 = source_is(ColorFormat::k_2_10_10_10_FLOAT,
                                        ColorFormat::k_2_10_10_10_FLOAT_AS_16_16_16_16),
          .fixed16 = from_fixed && Fixed16Range()};
}

// The guest describes the destination, so it may claim more memory than there is.
uint32_t CoveredBytes(const TextureFetch& fetch, const ResolvedTexture& texture) {
  // In units of 32 texels, as the layout function takes it. Without a pitch the width is rounded
  // up: 100 texels make 4 units.
  const uint32_t pitch =
      fetch.pitch != 0 ? fetch.pitch : qor::DivRoundUp(texture.guest_width, kPitchUnit);
  // Measures the base level alone, as Copy accepts no other level.
  const auto layout = qor::graphics::texture_util::GetGuestTextureLayout(
      fetch.dimension, pitch, texture.guest_width, texture.guest_height, texture.slices,
      fetch.tiled, fetch.format, fetch.packed_mips, /*has_base=*/true, /*max_level=*/0);
  return std::min(layout.base.level_extent_bytes,
                  Beyond(xenos::kPhysicalMemorySize, static_cast<int32_t>(texture.address)));
}

// Describes the texture as it lies in guest memory. The pitch is in texels here, not in the units
// that CoveredBytes works with.
Blitter::MirrorWrite DescribeInMemory(const TextureFetch& fetch, const ResolvedTexture& texture) {
  return {.address = texture.address,
          .width = texture.guest_width,
          .height = texture.guest_height,
          .pitch = fetch.pitch != 0 ? fetch.pitch * kPitchUnit : texture.guest_width,
          .format = static_cast<int32_t>(fetch.format),
          .tiled = fetch.tiled != 0,
          .endian = static_cast<uint32_t>(fetch.endianness),
          .scale_x = texture.scale.x,
          .scale_y = texture.scale.y};
}

}  // namespace

uint32_t BaseAddress(const TextureFetch& fetch) {
  // The field holds a page number. It is made unsigned and 32 bits wide before the shift, so that
  // the high bits of the address do not land in a sign.
  return ToPhysical(uint32_t{fetch.base_address} << xenos::kTexturePageSizeLog2);
}

std::optional<ResolveCopy> Resolver::Copy(const ResolveCommand& command, HostTarget* source) {
  std::optional<ResolveCopy> copy;
  // Without a target, a destination or level 0 there is nothing to plan, and the resolve counts as
  // skipped just like one that Plan refuses.
  if (source && command.destination && command.level == 0) {
    // Has to come before the copy, which reads this target, or the resolve would miss what is
    // carried over.
    if (source->depth) targets_.CarryColorIntoDepth(command.source, *source);
    copy = Plan(command, *source);
  }
  if (!copy) {
    ++counters_.skipped;
    return std::nullopt;
  }
  render_.blitter.Copy(render_.context(), copy->read->shader_view, SourceKind(*copy), copy->from,
                       copy->slice_view, copy->to, OptionsFor(command, *copy->read));
  // Reuses the rectangles of the copy above, so depth and packed depth cover the same pixels.
  CopyPackedDepth(command, *copy);
  return copy;
}

std::optional<ResolveCopy> Resolver::Plan(const ResolveCommand& command, const HostTarget& source) {
  ResolvedTexture* texture = FindDestination(command, source);
  gfx::TextureView* slice_view = texture ? texture->SliceView(command.slice) : nullptr;
  if (!slice_view) return std::nullopt;

  const GuestPoint point = command.destination_point.value_or(GuestPoint{});
  BlitRect from = CutTo(ToBlitRect(SourceRect(command, targets_.AsDrawn(command.source))),
                        source.guest_width, source.guest_height);
  // The destination takes its size from the source area and is then cut to the texture. With the
  // smaller size given to both, a 1280x720 source and a 640x360 texture copy the top left 640x360;
  // nothing is shrunk to fit.
  BlitRect to = CutTo({point.x, point.y, from.width, from.height}, texture->guest_width,
                      texture->guest_height);
  TakeSmallerSize(from, to);

  // Comes after the sizes are settled, because an alias enlarges only the source area. The
  // destination keeps its size, and the difference between the two is the scaling.
  const HostTarget* alias = FindLaterAlias(command, source, from);
  const HostTarget& read = alias ? *alias : source;
  // The guest size is that of the destination, as the source area may by now count the pixels of
  // an alias. A copy is scaled when it reads an alias, when the source is reduced, or when a
  // cube's scale differs from the source's.
  ResolveCopy copy{
      .read = &read,
      .through_alias = alias != nullptr,
      .texture = texture,
      .slice_view = slice_view,
      .guest_width = to.width,
      .guest_height = to.height,
      .from = CutTo(ToHostRect(from, read.scale), read.width, read.height),
      .to = CutTo(ToHostRect(to, texture->scale), texture->width, texture->height),
      .scaled = alias || source.reduced || (texture->cube && source.scale != texture->scale)};
  // The two rectangles were scaled and cut apart from each other, so they can differ in size; an
  // unscaled copy needs them equal.
  if (!copy.scaled) TakeSmallerSize(copy.from, copy.to);
  if (copy.scaled && read.samples > 1) return std::nullopt;
  return copy;
}

ResolvedTexture* Resolver::FindDestination(const ResolveCommand& command,
                                           const HostTarget& source) {
  const TextureFetch& fetch = *command.destination;
  const bool cube = fetch.dimension == xenos::DataDimension::kCube;
  if (!cube && fetch.dimension != xenos::DataDimension::k2DOrStacked) {
    if (dimension_message_.Take()) {
      QOR_LOG_WARN("[prismark] resolve to a texture of dimension {}: not supported yet",
                   static_cast<uint32_t>(fetch.dimension));
    }
    return nullptr;
  }
  // The fetch constant stores each extent less one, hence the additions below: 1279 stands for a
  // width of 1280.
  const xenos::TextureSize2D size = fetch.size_2d();
  return render_.resolved.GetOrCreate(BaseAddress(fetch), static_cast<uint32_t>(fetch.format),
                                      size.width + 1, size.height + 1, size.stack_depth + 1, cube,
                                      source.shadow);
}

// Games halve a picture by resolving its memory through a multisampled surface.
const HostTarget* Resolver::FindLaterAlias(const ResolveCommand& command, const HostTarget& source,
                                           BlitRect& area) {
  // A surface without MSAA has no second reading of its memory to look for, and the source itself
  // is read.
  if (command.source.msaa() == 0) return nullptr;
  uint32_t x_factor = 1, y_factor = 1;
  const HostTarget* alias =
      render_.targets.FindMsaaAlias(targets_.AsDrawn(command.source), x_factor, y_factor);
  // The serials tell which target was written last. An alias that is older than the source, or
  // equally old, holds no newer picture and is passed over.
  if (!alias || alias->write_serial <= source.write_serial) return nullptr;
  LogAlias(command, *alias);
  // With factors of 2 and 2, an area of 640x360 becomes 1280x720, which the blit then halves. The
  // multiplication is unsigned; Plan's cut has already removed negative origins. The area changes
  // only when an alias is returned.
  area = CutTo({static_cast<int32_t>(area.x * x_factor), static_cast<int32_t>(area.y * y_factor),
                area.width * x_factor, area.height * y_factor},
               alias->guest_width, alias->guest_height);
  return alias;
}

void Resolver::LogAlias(const ResolveCommand& command, const HostTarget& alias) {
  const GuestSurface surface = targets_.AsDrawn(command.source);
  // Depth and color have separate limits, so that the message of one does not use up that of the
  // other.
  if ((surface.depth ? depth_alias_message_ : color_alias_message_).Take()) {
    QOR_LOG_INFO(
        "[prismark] a {} resolve through a {}x{} surface with {}x MSAA reads the {}x{} target "
        "drawn at the same EDRAM (base {}): {} ({})",
        surface.depth ? "depth" : "color", surface.width, surface.height, 1 << surface.msaa(),
        alias.guest_width, alias.guest_height, surface.edram_base(),
        surface.depth ? "one sample of each pixel" : "its samples averaged",
        surface.depth ? "D112" : "D95");
  }
  if (!surface.depth && command.flags.fragment() != 0 && one_sample_message_.Take()) {
    QOR_LOG_WARN(
        "[prismark] a resolve of one sample through an aliased MSAA surface: averaged instead");
  }
}

void Resolver::CopyPackedDepth(const ResolveCommand& command, const ResolveCopy& copy) {
  const HostTarget& depth = *copy.read;
  ResolvedTexture& texture = *copy.texture;
  // Packed depth needs a stencil view and a texture that wants it. A scaled copy is left out, as
  // its rectangles may differ in size.
  if (!depth.stencil_view || !texture.packed_wanted || copy.scaled) return;
  gfx::TextureView* packed = texture.PackedSliceView(render_.render_device(), command.slice);
  if (!packed) return;
  render_.blitter.Copy(render_.context(), depth.shader_view, Blitter::Source::kDepthStencilPacked,
                       copy.from, packed, copy.to,
                       {.stencil = depth.stencil_view, .float24 = depth.float_depth});
  // Set only once the blit has been issued; the early returns above leave the flag as it was.
  texture.packed_written = true;
}

void Resolver::Commit(const ResolveCommand& command, ResolvedTexture& texture) {
  // The copy and what the scene's copy runs over it have used the context.
  render_.ForgetDrawBindings();
  render_.resolved.Touch(&texture, CoveredBytes(*command.destination, texture));
  // The description covers one flat image that starts at the texture's address, so cubes and
  // further slices get none. It must be stored before WriteToMirror, which dereferences it without
  // a check.
  if (!texture.cube && command.slice == 0) {
    texture.mirror_write = DescribeInMemory(*command.destination, texture);
    if (texture.vertex_read) WriteToMirror(texture);
  }
  ++counters_.done;
}

void Resolver::WriteToMirror(const ResolvedTexture& texture) {
  const ResolveMirror* mirror = render_.resolved.mirror();
  if (!mirror) return;
  // A false result means that the format cannot be written. That is logged but does not fail the
  // resolve, which still counts as done.
  if (render_.blitter.WriteToMirror(render_.context(), texture.shader_view, mirror->buffer(),
                                    *texture.mirror_write)) {
    ++counters_.mirrored;
    if (logs_mirror_writes_) {
      QOR_LOG_INFO("[prismark] D140: resolve at {:#x} written to the mirror", texture.address);
    }
  } else if (mirror_message_.Take()) {
    QOR_LOG_WARN(
        "[prismark] D140: a resolve read as vertices, guest format {}, is not written to the guest "
        "memory mirror (only 32-bit float formats are)",
        texture.guest_format);
  }
}

void Resolver::Clear(const ResolveCommand& command, HostTarget* source) {
  const GuestRect rect = SourceRect(command, targets_.AsDrawn(command.source));
  // Color is cleared only if the flag, a clear value and a color target are all there.
  if (command.flags.clears_color() && command.clear_color && source && !source->depth) {
    targets_.ClearColorRect(*source, rect, *command.clear_color);
  }
  if (!command.flags.clears_depth()) return;
  // When the resolve reads depth, the source is the depth target itself. Otherwise it is looked up
  // from the command's depth surface, so one resolve can clear color and depth together. The check
  // below covers a missing target and one that holds color.
  HostTarget* depth = command.flags.source() >= ResolveFlags::kDepthSource
                          ? source
                          : targets_.TargetFor(command.depth_surface);
  if (depth && depth->depth) {
    targets_.ClearDepthStencilRect(*depth, rect, static_cast<float>(command.clear_depth),
                                   command.clear_stencil);
  }
}

}  // namespace prismark
