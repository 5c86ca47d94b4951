#pragma once

#include <array>
#include <memory>

#include "prismark/gfx/buffer.h"
#include "prismark/gfx/format.h"

namespace prismark::gfx {

enum class TextureType : uint8_t { k2D, k2DArray, kCube, k3D };

struct TextureDesc {
  std::string name{};
  TextureType type = TextureType::k2D;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth_or_layers = 1;  // 6 for a cube.
  uint32_t mip_levels = 1;       // 0: the whole chain.
  uint32_t samples = 1;
  Format format = Format::kUnknown;
  Bind bind = Bind::kShaderResource;
  Usage usage = Usage::kDefault;
  // Views may have another format of the same texel size, such as SNORM over UNORM.
  bool typeless = false;

  uint32_t layers() const { return type == TextureType::k3D ? 1 : depth_or_layers; }
};

// One mip level of one layer, with its rows packed tightly.
struct MipInfo {
  uint32_t width, height, depth;
  uint32_t row_bytes;
  uint32_t rows;  // Of blocks, for a compressed format.
  uint64_t bytes;
};

MipInfo GetMipInfo(const TextureDesc& desc, uint32_t mip);
// Of all levels, layers and samples.
uint64_t GetTextureBytes(const TextureDesc& desc);

// The texels of one mip level of one layer, or of a box in it. A pitch of 0 means tightly packed.
struct TextureData {
  std::span<const uint8_t> bytes{};
  uint32_t row_pitch = 0;
  uint32_t slice_pitch = 0;
};

enum class ViewType : uint8_t { kShaderResource, kUnorderedAccess, kRenderTarget, kDepthStencil };

struct TextureViewDesc {
  ViewType type = ViewType::kShaderResource;
  Format format = Format::kUnknown;  // Unknown: the texture's.
  uint32_t first_mip = 0;
  uint32_t mip_count = 0;  // 0: the rest. Views that write always have one level.
  uint32_t first_layer = 0;
  // One layer or cube face as a plain 2D texture. Targets are always seen this way.
  bool as_2d = false;
  // The stencil plane as unsigned integers, in the first component.
  bool stencil = false;
};

class Texture;

// A reference to a view keeps its texture alive.
class TextureView final : public Object {
 public:
  ~TextureView() override;

  Texture* texture() const { return texture_; }
  const TextureViewDesc& desc() const { return desc_; }
  Format format() const { return desc_.format; }
  // Of the view's first level.
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }

 private:
  friend class Binding;
  friend class Context;
  friend class Texture;
  friend class Variable;

  TextureView(Backend* backend, Texture* texture, const TextureViewDesc& desc, bool is_default);
  bool CreateHandle();

  Texture* texture_;
  Ref<Texture> keep_alive_;
  TextureViewDesc desc_;
  uint32_t width_, height_;
  VkImageViewType shape_ = VK_IMAGE_VIEW_TYPE_2D;
  bool filterable_ = false;
  VkImageView handle_ = VK_NULL_HANDLE;
};

class Texture final : public Resource {
 public:
  ~Texture() override;

  const TextureDesc& desc() const { return desc_; }
  uint32_t width() const { return desc_.width; }
  uint32_t height() const { return desc_.height; }
  Format format() const { return desc_.format; }

  // The default views, owned by the texture; null without the matching bind flag.
  TextureView* view(ViewType type) const { return views_[static_cast<size_t>(type)].get(); }
  TextureView* shader_view() const { return view(ViewType::kShaderResource); }
  TextureView* storage_view() const { return view(ViewType::kUnorderedAccess); }
  // The render-target view, or the depth-stencil view of a depth texture.
  TextureView* target_view() const {
    return view(is_depth() ? ViewType::kDepthStencil : ViewType::kRenderTarget);
  }
  Ref<TextureView> CreateView(const TextureViewDesc& desc);

  bool is_depth() const { return GetFormatInfo(desc_.format).depth_stencil(); }
  // The state in which shaders sample this texture.
  ResourceState read_state() const {
    return is_depth() ? ResourceState::kDepthRead : ResourceState::kShaderResource;
  }
  // A weak reference: it expires when the texture's last owner lets go.
  std::weak_ptr<const void> Watch() const { return lifetime_; }

 private:
  friend class Barriers;
  friend class Context;
  friend class RenderDevice;
  friend class SwapChain;
  friend class TextureView;

  Texture(Backend* backend, const TextureDesc& desc);
  bool Allocate();
  bool Fill(std::span<const TextureData> data);
  bool CreateDefaultViews();
  VkImageAspectFlags aspects() const;
  VkImageSubresourceRange whole_range() const;

  TextureDesc desc_;
  VkImage handle_ = VK_NULL_HANDLE;
  VmaAllocation_T* allocation_ = nullptr;  // None for a back buffer.
  Ref<Buffer> staging_;                    // Takes the image's place in a staging texture.
  std::array<std::unique_ptr<TextureView>, 4> views_;
  std::shared_ptr<const void> lifetime_ = std::make_shared<char>();
};

}  // namespace prismark::gfx
