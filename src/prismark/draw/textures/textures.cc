/*
 * Picks the texture view and the sampler that a fetch constant gets, and remembers the views and
 * facts per slot. View and Facts share one pattern: IsCurrent compares an entry with the fetch
 * words and the summed generations, and on a difference FindView or FindFacts works the answer out
 * again. A resolve at the fetch's address wins over guest memory, and a placeholder stands in when
 * neither gives a view. Initialize has to succeed first, because these fallbacks use the
 * placeholders unchecked.
 */
#include "prismark/draw/textures/textures.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "qor/graphics/flags/flags.h"

namespace prismark {
namespace {

namespace xenos = qor::graphics::xenos;
using Fetch = xenos::yu_gpu_texture_fetch_t;
using xenos::DataDimension;
using xenos::FetchOpDimension;
using xenos::TextureFormat;

uint32_t BaseAddress(const Fetch& fetch) {
  return fetch.base_page() << xenos::kTexturePageSizeLog2;
}

bool MayReadResolve(const Fetch& fetch) {
  return fetch.type == xenos::FetchConstantType::kTexture &&
         ResolvableFormat(static_cast<uint32_t>(fetch.format));
}

bool ReadsDepthAsBytes(const Fetch& fetch, const ResolvedTexture& resolve) {
  const auto format = static_cast<TextureFormat>(resolve.guest_format);
  return !resolve.cube && fetch.format == TextureFormat::k_8_8_8_8 &&
         (format == TextureFormat::k_24_8 || format == TextureFormat::k_24_8_FLOAT);
}

gfx::Ref<gfx::Texture> MakePlaceholder(gfx::RenderDevice* device, std::string_view kind,
                                       gfx::TextureType type, uint32_t texel) {
  const uint32_t layers = type == gfx::TextureType::kCube ? xenos::kCubeFaceCount : 1;
  return device->CreateTexture(
      {.name = fmt::format("Prismark placeholder {}", kind),
       .type = type,
       .width = 1,
       .height = 1,
       .depth_or_layers = layers,
       .format = gfx::Format::RGBA8_UNORM},
      std::vector(layers, gfx::TextureData{gfx::AsBytes(std::span(&texel, 1))}));
}

}  // namespace

bool Textures::Initialize() {
  constexpr uint32_t kWhite = 0xFFFFFFFF;
  placeholders_[k2D] = MakePlaceholder(device_, "2D", gfx::TextureType::k2DArray, kWhite);
  placeholders_[k3D] = MakePlaceholder(device_, "3D", gfx::TextureType::k3D, kWhite);
  placeholders_[kCube] = MakePlaceholder(device_, "cube", gfx::TextureType::kCube, kWhite);
  // Zero instead of white: this one stands in for a packed depth copy that has not been written
  // yet.
  placeholders_[kPacked] = MakePlaceholder(device_, "packed", gfx::TextureType::k2DArray, 0);
  return std::ranges::all_of(placeholders_, [](gfx::Texture* texture) { return texture; });
}

bool Textures::IsPlaceholder(const gfx::TextureView* view) const {
  return std::ranges::any_of(placeholders_,
                             [view](gfx::Texture* texture) { return texture == view->texture(); });
}

// 1D and 2D bindings share k2D. kPacked is not a possible result, which is why it can serve as the
// size of Slot::views.
Textures::Placeholder Textures::PlaceholderFor(TextureBinding binding) {
  if (binding.dimension == FetchOpDimension::k3DOrStacked) return k3D;
  return binding.dimension == FetchOpDimension::kCube ? kCube : k2D;
}

template <typename Answer>
bool Textures::IsCurrent(Cached<Answer>& entry, uint32_t slot) {
  // Comes before the generation is read, so that a change it makes there is noticed by this very
  // lookup.
  resolved_.ApplyInvalidations();
  // Both only grow, so their sum changes whenever either does.
  const uint64_t generation = resolved_.generation() + guest_.binding_generation();
  const auto fetch = qor::graphics::ToWords(registers_.GetTextureFetch(slot));
  if (entry.generation == generation && entry.fetch == fetch) return true;
  // The stamp is set before the new answer exists, so the caller has to store one at once, or the
  // old answer would pass as current next time.
  entry.generation = generation;
  entry.fetch = fetch;
  return false;
}

gfx::TextureView* Textures::View(TextureBinding binding) {
  const uint32_t slot = binding.fetch_constant;
  Cached<FoundView>& entry = slots_[slot].views[PlaceholderFor(binding)][binding.is_signed];
  if (!IsCurrent(entry, slot)) entry.answer = FindView(binding);
  const FoundView& found = entry.answer;
  // The rest runs for a cached answer too: the guest read, the packed address and the count belong
  // to each call, not to each search.
  if (found.reads_guest_memory) {
    resolved_.NoteGuestRead(BaseAddress(registers_.GetTextureFetch(slot)));
  }
  if (found.packed_address != 0) last_packed_read_ = found.packed_address;
  ++(counts_.*found.source);
  return found.view;
}

Textures::FoundView Textures::FindView(TextureBinding binding) {
  const Fetch fetch = registers_.GetTextureFetch(binding.fetch_constant);
  const Placeholder shape = PlaceholderFor(binding);
  const bool may_be_resolve = shape != k3D && MayReadResolve(fetch);
  if (may_be_resolve) {
    ResolvedTexture* resolve = resolved_.FindNewest(BaseAddress(fetch), shape == kCube);
    if (resolve) return UseResolve(*resolve, fetch);
  }
  bool mismatch = false;
  gfx::TextureView* view =
      guest_.GetView(binding.fetch_constant, binding.dimension, binding.is_signed, mismatch);
  // may_be_resolve goes along as reads_guest_memory, also with a placeholder: View then notes that
  // this address was read where no resolve was found.
  if (view) return {view, &Counts::guest, may_be_resolve};
  return {placeholders_[shape]->shader_view(),
          mismatch ? &Counts::other_dimension : &Counts::placeholders, may_be_resolve};
}

Textures::FoundView Textures::UseResolve(ResolvedTexture& resolve, const Fetch& fetch) {
  resolve.last_use = resolved_.frame();
  if (!ReadsDepthAsBytes(fetch, resolve)) return {resolve.shader_view, &Counts::resolved};
  // The next resolve into it makes the packed copy.
  resolve.packed_wanted = true;
  // Until the copy is there, the zero placeholder is bound and packed_address stays 0, so View
  // does not record a packed read.
  if (!resolve.packed_written)
    return {placeholders_[kPacked]->shader_view(), &Counts::placeholders};
  return {
      .view = resolve.packed_view, .source = &Counts::resolved, .packed_address = resolve.address};
}

// The reference points into slots_, and its contents change with the next lookup that finds the
// slot outdated.
const Textures::SlotFacts& Textures::Facts(uint32_t slot) {
  Cached<SlotFacts>& entry = slots_[slot].facts;
  if (!IsCurrent(entry, slot)) entry.answer = FindFacts(slot);
  return entry.answer;
}

// Goes by the dimension in the fetch constant, where FindView goes by the one of the shader's
// binding.
Textures::SlotFacts Textures::FindFacts(uint32_t slot) {
  const Fetch fetch = registers_.GetTextureFetch(slot);
  const ResolvedTexture* resolve =
      fetch.dimension != DataDimension::k3D && MayReadResolve(fetch)
          ? resolved_.FindNewest(BaseAddress(fetch), fetch.dimension == DataDimension::kCube)
          : nullptr;
  if (!resolve) {
    const GuestTextures::TextureBinding& binding = guest_.texture_binding(slot);
    return {.swizzle = {binding.host_swizzle, binding.swizzled_signs}};
  }
  const bool as_bytes = ReadsDepthAsBytes(fetch, *resolve);
  const uint32_t channels =
      as_bytes ? xenos::kTextureSwizzleXYZW : GetResolvedSwizzle(resolve->format);
  // A cube resolve still decides the swizzle, but is not handed out as `resolved`.
  return {.swizzle = {GuestTextures::GuestToHostSwizzle(fetch.swizzle, channels),
                      qor::graphics::texture_util::SwizzleSigns(fetch)},
          .resolved = resolve->cube ? nullptr : resolve,
          .packed = as_bytes && fetch.dimension == DataDimension::k2DOrStacked};
}

// The request includes whether the slot reads packed depth, so such a read can get another sampler
// than an ordinary one with the same fetch constant.
gfx::Sampler* Textures::Sampler(SamplerBinding binding, float lod_bias) {
  return samplers_.Get({registers_.GetTextureFetch(binding.fetch_constant), binding, lod_bias,
                        FLAGS_anisotropic_override.Get(), ReadsPacked(binding.fetch_constant)});
}

}  // namespace prismark
