/*
 * Makes textures and views, after checking their descriptions against fixed rules and the
 * adapter's limits. RenderDevice::CreateTexture runs the checks, which return a message or null,
 * then Allocate, CreateDefaultViews and Fill; a staging texture gets a buffer in place of an
 * image. Fill writes the initial data or zeros and readies the texture for shaders if they can
 * read it. Views complete their description in the constructor and check it in CreateHandle.
 * Destructors pass handles to the queue's DestroyLater instead of destroying them on the spot.
 */
#include "prismark/gfx/texture.h"

#include <vk_mem_alloc.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "prismark/gfx/vulkan/backend.h"
#include "prismark/gfx/vulkan/barriers.h"
#include "prismark/gfx/vulkan/texel_box.h"
#include "qor/base/bits.h"

namespace prismark::gfx {
namespace {

// Ties a kind of view to what it demands: the texture's bind flag, the image usage which that flag
// becomes, and the format feature that the adapter must offer.
struct ViewTypeInfo {
  ViewType type;
  Bind bind;
  VkImageUsageFlags usage;
  VkFormatFeatureFlags feature;
};

// InfoOf indexes this table by ViewType, so the rows must keep the order of that enum.
constexpr std::array kViewTypes{
    ViewTypeInfo{ViewType::kShaderResource, Bind::kShaderResource, VK_IMAGE_USAGE_SAMPLED_BIT,
                 VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT},
    ViewTypeInfo{ViewType::kUnorderedAccess, Bind::kUnorderedAccess, VK_IMAGE_USAGE_STORAGE_BIT,
                 VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT},
    ViewTypeInfo{ViewType::kRenderTarget, Bind::kRenderTarget, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT,
                 VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT},
    ViewTypeInfo{ViewType::kDepthStencil, Bind::kDepthStencil,
                 VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT,
                 VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT},
};

const ViewTypeInfo& InfoOf(ViewType type) { return kViewTypes[static_cast<size_t>(type)]; }

bool IsTarget(ViewType type) {
  return type == ViewType::kRenderTarget || type == ViewType::kDepthStencil;
}

// Counts the levels down to a single texel: a longest side of 256 or 300 gives 9. Depth counts
// only for 3D textures, as the same field holds the number of layers elsewhere.
uint32_t FullMipCount(const TextureDesc& desc) {
  const uint32_t depth = desc.type == TextureType::k3D ? desc.depth_or_layers : 1;
  return std::bit_width(std::max({desc.width, desc.height, depth}));
}

// Serves both the support query and the creation itself, so the adapter is asked about exactly the
// image that Allocate makes.
VkImageCreateInfo ImageInfo(const TextureDesc& desc) {
  const bool volume = desc.type == TextureType::k3D;
  VkImageCreateInfo info{
      .sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO,
      .imageType = volume ? VK_IMAGE_TYPE_3D : VK_IMAGE_TYPE_2D,
      .format = GetFormatInfo(desc.format).vulkan,
      .extent = {desc.width, desc.height, volume ? desc.depth_or_layers : 1},
      .mipLevels = desc.mip_levels,
      .arrayLayers = desc.layers(),
      .samples = static_cast<VkSampleCountFlagBits>(desc.samples),
      .usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT,
  };
  if (desc.type == TextureType::kCube) info.flags |= VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT;
  // The layout in which shaders read depth needs this usage, even for what is never drawn to.
  if (GetFormatInfo(desc.format).depth_stencil()) {
    info.usage |= VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
  }
  // Vulkan needs this flag for views in another format, which FindViewProblem grants to typeless
  // textures only.
  if (desc.typeless) info.flags |= VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT;
  for (const ViewTypeInfo& view : kViewTypes) {
    if (HasAny(desc.bind, view.bind)) info.usage |= view.usage;
  }
  return info;
}

// Expects mip_levels to be resolved already, since 0 passes here. The sizes are tested before the
// level count that is derived from them.
const char* FindShapeProblem(const TextureDesc& desc) {
  if (GetFormatInfo(desc.format).format == Format::kUnknown) return "unknown format";
  if (!desc.width || !desc.height || !desc.depth_or_layers) return "a size is 0";
  if (desc.mip_levels > FullMipCount(desc)) return "more mip levels than the size allows";
  if (desc.type == TextureType::k2D && desc.depth_or_layers != 1) return "a 2D texture with layers";
  if (desc.type == TextureType::kCube && (desc.width != desc.height || desc.depth_or_layers != 6)) {
    return "a cube has six square faces";
  }
  // A sample count of 0 or 3 fails the single-bit test, while 1, 2 and 4 pass it.
  if (!std::has_single_bit(desc.samples) || (desc.samples > 1 && desc.mip_levels > 1)) {
    return "invalid sample count";
  }
  if (desc.usage == Usage::kDynamic) return "a texture cannot be dynamic";
  if (desc.usage == Usage::kStaging &&
      (desc.mip_levels > 1 || desc.layers() > 1 || desc.samples > 1)) {
    return "a staging texture has one level, layer and sample";
  }
  if (desc.type == TextureType::k3D &&
      HasAny(desc.bind, Bind::kRenderTarget | Bind::kDepthStencil)) {
    return "a 3D texture is no target";
  }
  return nullptr;
}

// The limits hold for this combination of format, usage and flags, and can be tighter than the
// device's general ones.
const char* FindSupportProblem(Backend& backend, const TextureDesc& desc) {
  const VkImageCreateInfo info = ImageInfo(desc);
  VkImageFormatProperties limits;
  if (vkGetPhysicalDeviceImageFormatProperties(backend.adapter(), info.format, info.imageType,
                                               info.tiling, info.usage, info.flags,
                                               &limits) != VK_SUCCESS) {
    return "the device has no such texture in this format";
  }
  if (info.extent.width > limits.maxExtent.width || info.extent.height > limits.maxExtent.height ||
      info.extent.depth > limits.maxExtent.depth || info.arrayLayers > limits.maxArrayLayers ||
      info.mipLevels > limits.maxMipLevels || GetTextureBytes(desc) > limits.maxResourceSize) {
    return "larger than the device allows";
  }
  // Each bit of the mask has the value of the count it stands for, so 4 samples test the bit of
  // value 4.
  return limits.sampleCounts & desc.samples ? nullptr : "the device lacks this sample count";
}

const char* FindDataProblem(const TextureDesc& desc, std::span<const TextureData> data) {
  if (data.empty()) return nullptr;
  if (GetFormatInfo(desc.format).depth_stencil() || desc.samples > 1 ||
      desc.usage != Usage::kDefault) {
    return "this kind of texture takes no initial data";
  }
  // Widening to size_t first keeps the product from wrapping at 32 bits.
  if (data.size() != size_t{desc.mip_levels} * desc.layers()) {
    return "initial data must cover every level of every layer";
  }
  for (uint32_t i = 0; i < data.size(); ++i) {
    // The size of a level is the same in each layer, so the mip index alone decides how much data
    // is needed.
    if (!ResolveRegion(desc, {.mip = i % desc.mip_levels})->FitsIn(data[i])) {
      return "too little initial data";
    }
  }
  return nullptr;
}

// Expects a description that the constructor of TextureView has completed, with a real format and
// level count.
const char* FindViewProblem(const TextureDesc& texture, const TextureViewDesc& view) {
  if (texture.usage == Usage::kStaging || !HasAny(texture.bind, InfoOf(view.type).bind)) {
    return "the texture lacks the bind flag for this view";
  }
  // The count is compared with what remains after first_mip, as a sum of the two could wrap. The
  // test before it keeps the subtraction from going below 0.
  if (view.first_mip >= texture.mip_levels ||
      view.mip_count > texture.mip_levels - view.first_mip ||
      view.first_layer >= texture.layers()) {
    return "the view leaves the texture";
  }
  if (view.as_2d && texture.type == TextureType::k3D) return "a 3D texture has no 2D view";
  if (!view.as_2d && texture.type == TextureType::kCube && view.first_layer) {
    return "a cube view has all six faces";
  }
  const FormatInfo& stored = GetFormatInfo(texture.format);
  const FormatInfo& seen = GetFormatInfo(view.format);
  if (view.stencil && (!stored.depth_stencil() || view.type != ViewType::kShaderResource)) {
    return "no stencil plane to read";
  }
  // Another format is allowed between plain colour formats of equal texel size: 4 bytes can be
  // seen as a different 4-byte format, but not as an 8-byte one.
  if (view.format != texture.format &&
      (!texture.typeless || seen.block_bytes != stored.block_bytes || stored.compressed() ||
       seen.compressed() || stored.depth_stencil() || seen.depth_stencil())) {
    return "the view's format does not fit the texture's";
  }
  return nullptr;
}

// Stages the initial data; without any, zeros.
std::unique_ptr<HostBuffer> StageLevels(Backend& backend, const TextureDesc& desc,
                                        std::span<const TextureData> data,
                                        std::vector<VkBufferImageCopy>& copies) {
  // The levels are packed back to back in a buffer sized by GetTextureBytes, so that function and
  // TexelBox must agree on the size of a level.
  auto source = HostBuffer::Create(backend, desc.name, GetTextureBytes(desc));
  if (!source) return nullptr;
  if (data.empty()) std::memset(source->At(0).data, 0, GetTextureBytes(desc));
  uint64_t offset = 0;
  for (uint32_t i = 0; i < desc.mip_levels * desc.layers(); ++i) {
    // Levels run fastest, as in the caller's data: with 3 levels, i = 4 is level 1 of layer 1.
    const TexelBox box =
        *ResolveRegion(desc, {.mip = i % desc.mip_levels, .layer = i / desc.mip_levels});
    if (!data.empty()) box.Pack(data[i], source->At(offset).data);
    copies.push_back(box.BufferCopy(offset));
    offset += box.packed_bytes();
  }
  return source;
}

}  // namespace

MipInfo GetMipInfo(const TextureDesc& desc, uint32_t mip) {
  const FormatInfo& format = GetFormatInfo(desc.format);
  // Shifting a 32-bit value by 32 or more is undefined, hence the test. No side falls below 1: 300
  // x 4 at level 3 is 37 x 1.
  const auto shrink = [mip](uint32_t size) { return mip < 32 ? std::max(size >> mip, 1u) : 1u; };
  const uint32_t width = shrink(desc.width);
  const uint32_t height = shrink(desc.height);
  const uint32_t depth = desc.type == TextureType::k3D ? shrink(desc.depth_or_layers) : 1;
  // Rows are counted in blocks, with partial ones rounded up: at 4 x 4 texels and 8 bytes a block,
  // a width of 10 takes 3 blocks, or 24 bytes. For uncompressed formats a block is one texel.
  const uint32_t row_bytes =
      qor::DivRoundUp(width, uint32_t{format.block_size}) * format.block_bytes;
  const uint32_t rows = qor::DivRoundUp(height, uint32_t{format.block_size});
  return {width, height, depth, row_bytes, rows, uint64_t{row_bytes} * rows * depth};
}

// Takes descriptions with 0 levels too, meaning the full chain: 4 x 4 texels of 4 bytes give 64 +
// 16 + 4 = 84 bytes for each layer and sample.
uint64_t GetTextureBytes(const TextureDesc& desc) {
  const uint32_t levels = desc.mip_levels ? desc.mip_levels : FullMipCount(desc);
  uint64_t bytes = 0;
  for (uint32_t mip = 0; mip < levels; ++mip) bytes += GetMipInfo(desc, mip).bytes;
  return bytes * desc.layers() * desc.samples;
}

bool RenderDevice::SupportsFormat(Format format, Bind bind) const {
  // Gathers the flags that a texture can have, so that asking for a buffer flag such as
  // kVertexBuffer gives false. With no flags at all, only the copy features are required.
  Bind known = Bind::kNone;
  VkFormatFeatureFlags needed =
      VK_FORMAT_FEATURE_TRANSFER_SRC_BIT | VK_FORMAT_FEATURE_TRANSFER_DST_BIT;
  for (const ViewTypeInfo& view : kViewTypes) {
    known = known | view.bind;
    if (HasAny(bind, view.bind)) needed |= view.feature;
  }
  return HasAll(known, bind) && (backend().FormatFeatures(format) & needed) == needed;
}

Ref<Texture> RenderDevice::CreateTexture(const TextureDesc& wanted,
                                         std::span<const TextureData> data) {
  TextureDesc desc = wanted;
  // Resolved up front so that the checks and the finished texture's desc() see the real count. A
  // texture whose sides are all 0 gets 0 levels here and is refused by FindShapeProblem.
  if (desc.mip_levels == 0) desc.mip_levels = FullMipCount(desc);
  const bool staging = desc.usage == Usage::kStaging;
  // A staging texture has no image and therefore no views, so its bind flags are dropped rather
  // than refused.
  if (staging) desc.bind = Bind::kNone;

  // The checks build on each other and stop at the first problem. FindDataProblem, for one,
  // divides by mip_levels, which is sure to be above 0 only once the shape has passed.
  const char* problem = FindShapeProblem(desc);
  if (!problem && !SupportsFormat(desc.format, desc.bind)) {
    problem = "the device does not support the format for this use";
  }
  if (!problem) problem = FindSupportProblem(backend(), desc);
  if (!problem) problem = FindDataProblem(desc, data);
  if (problem) {
    backend().Refuse(desc.name, problem);
    return nullptr;
  }

  Ref<Texture> texture = new Texture(&backend(), desc);
  if (staging) {
    texture->staging_ =
        CreateBuffer({.name = desc.name, .size = GetTextureBytes(desc), .usage = Usage::kStaging});
    return texture->staging_ ? texture : nullptr;
  }
  // Fill comes last because it asks for the shader view to decide which state to leave the texture
  // in.
  return texture->Allocate() && texture->CreateDefaultViews() && texture->Fill(data) ? texture
                                                                                     : nullptr;
}

Texture::Texture(Backend* backend, const TextureDesc& desc)
    : Resource(backend, desc.name, ObjectKind::kTexture), desc_(desc) {}

Texture::~Texture() {
  // The default views are released first, so their handles are queued ahead of the image they
  // refer to. Staging textures have no allocation, and there is then no image to destroy.
  views_ = {};
  if (allocation_) backend().queue().DestroyLater(VK_OBJECT_TYPE_IMAGE, handle_, allocation_);
}

VkImageAspectFlags Texture::aspects() const {
  // Barriers and clears cover both planes of a depth-stencil image. A view for shaders may name
  // only one, so CreateHandle narrows this down.
  if (is_depth()) return VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT;
  return VK_IMAGE_ASPECT_COLOR_BIT;
}

VkImageSubresourceRange Texture::whole_range() const {
  return {aspects(), 0, desc_.mip_levels, 0, desc_.layers()};
}

bool Texture::Allocate() {
  const VkImageCreateInfo info = ImageInfo(desc_);
  const VmaAllocationCreateInfo memory{.usage = VMA_MEMORY_USAGE_AUTO};
  if (!backend().Created(
          vmaCreateImage(backend().allocator(), &info, &memory, &handle_, &allocation_, nullptr),
          name())) {
    return false;
  }
  backend().SetName(VK_OBJECT_TYPE_IMAGE, handle_, name());
  return true;
}

bool Texture::Fill(std::span<const TextureData> data) {
  std::vector<VkBufferImageCopy> copies;
  // Stays null when a clear command will do, and the commands below choose between copy and clear
  // by it.
  std::unique_ptr<HostBuffer> source;
  // Compressed images cannot be cleared.
  if (!data.empty() || GetFormatInfo(format()).compressed()) {
    source = StageLevels(backend(), desc_, data, copies);
    if (!source) return false;
  }
  backend().queue().RecordSetup([&](VkCommandBuffer commands) {
    constexpr VkImageLayout kLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    const VkImageSubresourceRange range = whole_range();
    const VkClearValue zero{};
    Barriers barriers;
    barriers.Require(this, ResourceState::kCopyDest);
    // The barrier must be recorded before the copy or clear, which expects the image to be in
    // kLayout already.
    barriers.Flush(commands);
    if (source) {
      vkCmdCopyBufferToImage(commands, source->At(0).buffer, handle_, kLayout,
                             static_cast<uint32_t>(copies.size()), copies.data());
    } else if (is_depth()) {
      vkCmdClearDepthStencilImage(commands, handle_, kLayout, &zero.depthStencil, 1, &range);
    } else {
      vkCmdClearColorImage(commands, handle_, kLayout, &zero.color, 1, &range);
    }
    // Without a shader view the texture is left as a copy destination.
    if (shader_view()) barriers.Require(this, read_state());
    barriers.Flush(commands);
  });
  return true;
}

bool Texture::CreateDefaultViews() {
  for (const ViewTypeInfo& info : kViewTypes) {
    if (!HasAny(desc_.bind, info.bind)) continue;
    auto& view = views_[static_cast<size_t>(info.type)];
    // Only the type is given; the constructor takes the format and level count from the texture.
    // The view is stored in the slot of its type.
    view.reset(new TextureView(&backend(), this, {.type = info.type}, /*is_default=*/true));
    if (!view->CreateHandle()) return false;
  }
  return true;
}

Ref<TextureView> Texture::CreateView(const TextureViewDesc& desc) {
  Ref<TextureView> view = new TextureView(&backend(), this, desc, /*is_default=*/false);
  return view->CreateHandle() ? view : nullptr;
}

TextureView::TextureView(Backend* backend, Texture* texture, const TextureViewDesc& desc,
                         bool is_default)
    : Object(backend, texture->name(), ObjectKind::kTextureView),
      texture_(texture),
      desc_(desc),
      width_(GetMipInfo(texture->desc(), desc.first_mip).width),
      height_(GetMipInfo(texture->desc(), desc.first_mip).height) {
  // The texture owns its default views, so a counted reference back to it would be a cycle that
  // keeps both alive for good. They share its count instead, while other views hold a reference of
  // their own.
  if (is_default) {
    ShareCountWith(texture);
  } else {
    keep_alive_ = texture;
  }
  if (desc_.format == Format::kUnknown) desc_.format = texture->format();
  // Targets and storage views address a single level, whatever count was asked for.
  if (desc_.type != ViewType::kShaderResource) desc_.mip_count = 1;
  // If first_mip is beyond the last level this can wrap, but FindViewProblem refuses such a
  // first_mip before it looks at the count.
  if (desc_.mip_count == 0) desc_.mip_count = texture->desc().mip_levels - desc_.first_mip;
  // Targets always show a single layer, chosen by first_layer.
  desc_.as_2d |= IsTarget(desc_.type);
}

TextureView::~TextureView() { backend().queue().DestroyLater(VK_OBJECT_TYPE_IMAGE_VIEW, handle_); }

bool TextureView::CreateHandle() {
  const TextureDesc& texture = texture_->desc();
  if (const char* problem = FindViewProblem(texture, desc_)) {
    return backend().Refuse(name(), problem);
  }
  // The view may have another format than the texture, so the check made at the texture's creation
  // does not cover it.
  const VkFormatFeatureFlags features = backend().FormatFeatures(desc_.format);
  if (!(features & InfoOf(desc_.type).feature)) {
    return backend().Refuse(name(), "the device does not support the view's format for this use");
  }
  // Stencil values are read as integers, which cannot be filtered linearly, whatever the format's
  // features say.
  filterable_ = !desc_.stencil && (features & VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT);

  // Indexed by TextureType and bound to its order.
  constexpr std::array kShapes{VK_IMAGE_VIEW_TYPE_2D, VK_IMAGE_VIEW_TYPE_2D_ARRAY,
                               VK_IMAGE_VIEW_TYPE_CUBE, VK_IMAGE_VIEW_TYPE_3D};
  shape_ = desc_.as_2d ? VK_IMAGE_VIEW_TYPE_2D : kShapes[static_cast<size_t>(texture.type)];
  VkImageAspectFlags aspects = texture_->aspects();
  // A shader reads one plane of a depth-stencil texture at a time, while a target view keeps both.
  if (texture_->is_depth() && !IsTarget(desc_.type)) {
    aspects = desc_.stencil ? VK_IMAGE_ASPECT_STENCIL_BIT : VK_IMAGE_ASPECT_DEPTH_BIT;
  }
  // Without this the view would inherit the image's whole usage, and be invalid if its own format
  // lacked support for any part of it, such as storage.
  const VkImageViewUsageCreateInfo usage{
      .sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_USAGE_CREATE_INFO,
      .usage = InfoOf(desc_.type).usage,
  };
  // Unless it is 2D, a view runs from first_layer to the end: starting at layer 2 of 6, it covers
  // 4.
  const VkImageViewCreateInfo info{
      .sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO,
      .pNext = &usage,
      .image = texture_->handle_,
      .viewType = shape_,
      .format = GetFormatInfo(desc_.format).vulkan,
      .subresourceRange = {aspects, desc_.first_mip, desc_.mip_count, desc_.first_layer,
                           desc_.as_2d ? 1 : texture.layers() - desc_.first_layer},
  };
  if (!backend().Created(vkCreateImageView(backend().device(), &info, nullptr, &handle_), name())) {
    return false;
  }
  backend().SetName(VK_OBJECT_TYPE_IMAGE_VIEW, handle_, name());
  return true;
}

}  // namespace prismark::gfx
