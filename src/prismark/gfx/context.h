#pragma once

#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <type_traits>

#include "prismark/gfx/render_device.h"

namespace prismark::gfx {

struct TexelBox;

// In pixels from the top-left corner. Clip-space y = +1 is the viewport's top row.
struct Viewport {
  float x = 0, y = 0, width = 0, height = 0;
  float min_depth = 0, max_depth = 1;  // The minimum may exceed the maximum.

  bool operator==(const Viewport&) const = default;
};

struct Rect {
  int32_t x = 0, y = 0;
  uint32_t width = 0, height = 0;

  bool operator==(const Rect&) const = default;
};

// A box of texels in one level of one layer. A size of 0 reaches to the level's edge.
struct TextureRegion {
  uint32_t mip = 0, layer = 0;
  uint32_t x = 0, y = 0, z = 0;
  uint32_t width = 0, height = 0, depth = 0;
};

// Texels that lie in a buffer. A pitch of 0 means tightly packed.
struct BufferTexels {
  Buffer* buffer = nullptr;
  uint64_t offset = 0;
  uint32_t row_pitch = 0;
  uint32_t slice_pitch = 0;
};

enum class IndexType : uint8_t { kUint16, kUint32 };

constexpr uint32_t IndexBytes(IndexType type) { return type == IndexType::kUint16 ? 2 : 4; }

// Records the device's commands. One for each device; renderer thread only.
//
// Barriers and render passes are the context's business: any operation may follow any other, and
// what is set (targets, pipeline, binding, viewport, buffers, open queries) stays set across
// uploads, copies, dispatches and flushes. An operation with invalid arguments is reported and
// left out; those that return bool then give false.
class Context final : public Object {
 public:
  static Ref<Context> Create(RenderDevice* device);
  ~Context() override;

  RenderDevice* device() const { return device_; }

  // Slots may be null, and sizes may differ: the smallest is drawn. Resets the viewport to the
  // whole target. A draw uses the targets for which its pipeline has a format, and needs them all.
  void SetRenderTargets(std::span<TextureView* const> colors, TextureView* depth = nullptr);
  void SetRenderTarget(TextureView* color, TextureView* depth = nullptr) {
    SetRenderTargets({&color, 1}, depth);
  }
  // Clears cover the whole view, which need not be set as a target.
  void ClearRenderTarget(TextureView* view, const std::array<float, 4>& color);
  void ClearDepthStencil(TextureView* view, std::optional<float> depth,
                         std::optional<uint8_t> stencil);

  // Graphics and compute each have their own current pipeline and binding. Draws and dispatches
  // see the binding's variables as they then are, so one commit serves until another is wanted.
  void SetPipelineState(Pipeline* pipeline);
  void CommitShaderResources(Binding* binding);

  void SetViewports(const Viewport& viewport);
  // Applies to pipelines with the scissor test. May reach past the target.
  void SetScissorRects(const Rect& rect);
  void SetStencilRef(uint8_t reference);
  void SetBlendFactors(const std::array<float, 4>& factors);
  void SetVertexBuffer(Buffer* buffer, uint64_t offset = 0);
  void SetIndexBuffer(Buffer* buffer, IndexType type, uint64_t offset = 0);

  bool Draw(uint32_t vertices, uint32_t instances = 1, uint32_t first_vertex = 0);
  bool DrawIndexed(uint32_t indices, uint32_t first_index = 0, int32_t base_vertex = 0);
  // Reads four words: vertex count, instance count, first vertex, first instance.
  bool DrawIndirect(Buffer* arguments, uint64_t offset = 0);
  bool Dispatch(uint32_t groups_x, uint32_t groups_y = 1, uint32_t groups_z = 1);
  bool DispatchIndirect(Buffer* arguments, uint64_t offset = 0);

  // Discards a dynamic buffer's contents and returns fresh memory for them, which later draws see
  // without a new commit. It is valid until the frame ends and needs no unmapping. Empty when the
  // frame's heap is used up.
  std::span<uint8_t> MapBuffer(Buffer* buffer);
  // Maps a dynamic buffer and fills it with `value`, then with zeros.
  template <typename T>
  bool WriteBuffer(Buffer* buffer, const T& value);

  // Updates copy the caller's bytes at once and take effect in command order.
  void UpdateBuffer(Buffer* buffer, uint64_t offset, std::span<const uint8_t> bytes);
  void UpdateTexture(Texture* texture, const TextureRegion& region, const TextureData& data);
  void UpdateTexture(Texture* texture, const TextureRegion& region, const BufferTexels& source);
  void CopyBuffer(Buffer* source, uint64_t source_offset, Buffer* dest, uint64_t dest_offset,
                  uint64_t size);
  // Between two textures of one texel size; `from` gives the size of the box.
  void CopyTexture(Texture* source, Texture* dest, const TextureRegion& from = {},
                   const TextureRegion& to = {});
  // Fills every level below the first by halving, in all layers.
  void GenerateMips(Texture* texture);

  // The contents of a staging resource; empty until the last copy into it has completed. A depth
  // texture is read back as its depth plane, four bytes a texel.
  std::span<const uint8_t> MapForReading(Buffer* staging);
  TextureData MapForReading(Texture* staging);

  // Never needed for correctness; moves a barrier to a moment of the caller's choice.
  void Transition(Resource* resource, ResourceState state);

  // One occlusion query can be open at a time, beside any number of durations.
  void BeginQuery(Query* query);
  void EndQuery(Query* query);
  void EnqueueSignal(Fence* fence, uint64_t value);

  // Submits what was recorded, and destroys what the GPU is done with.
  void Flush();
  // Flushes and ends the life of the frame's dynamic memory. `SwapChain::Present` calls it.
  void FinishFrame();
  void WaitForIdle();
  // Lets go of the targets, pipelines, bindings and buffers that are set.
  void InvalidateState();

 private:
  friend class SwapChain;
  struct State;
  struct BindPoint;

  explicit Context(RenderDevice* device);
  VkCommandBuffer OutsideRenderPass();
  void ReplaceRenderTargets(std::span<TextureView* const> colors, TextureView* depth);
  void EndRenderPass();
  bool BeginRenderPass(const TargetFormats& formats);
  void ClearView(TextureView* view, VkImageAspectFlags aspects, const VkClearValue& value);
  bool PrepareBindPoint(BindPoint& point);
  void BindDescriptors(BindPoint& point);
  bool PrepareDraw(bool indexed);
  bool CheckTarget(const TextureView* view, Format format, uint32_t samples) const;
  void ApplyViewport();
  void ApplyScissor(bool scissor_test);
  void ApplyDynamicState();
  bool RequireGeometry(Buffer* buffer, ResourceState state);
  void BindGeometry(bool indexed);
  bool PrepareDispatch();
  bool RequireArguments(Buffer* arguments, uint64_t offset, uint64_t size);
  void RequireCopyDest(Buffer* buffer, uint64_t offset, uint64_t size);
  void FinishReadBack(Buffer* staging);
  void CopyToTexture(VkBuffer source, Texture* texture, const VkBufferImageCopy& copy);
  void CopyToStaging(Texture* source, const TexelBox& from, Texture* dest, const TexelBox& to);
  void ResumeOcclusion();
  void SuspendOcclusion();
  void WriteTimestamp(Query& query);
  void Submit(VkSemaphore signal);
  void SubmitFrame(VkSemaphore signal);

  Ref<RenderDevice> device_;
  std::unique_ptr<State> state_;
};

template <typename T>
bool Context::WriteBuffer(Buffer* buffer, const T& value) {
  static_assert(std::is_trivially_copyable_v<T> && !std::is_pointer_v<T>);
  const std::span<uint8_t> memory = MapBuffer(buffer);
  if (memory.size() < sizeof(T)) return false;
  std::memcpy(memory.data(), &value, sizeof(T));
  // Mostly the value fills the buffer, and clearing nothing would still cost a call.
  if (memory.size() > sizeof(T)) {
    std::memset(memory.data() + sizeof(T), 0, memory.size() - sizeof(T));
  }
  return true;
}

}  // namespace prismark::gfx
