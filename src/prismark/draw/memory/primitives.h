#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "prismark/draw/memory/guest_memory.h"
#include "qor/graphics/primitive/primitive_processor.h"

namespace prismark {

// What a draw hands to the host: so many vertices, or so many indexes of a buffer.
struct HostGeometry {
  gfx::Buffer* index_buffer = nullptr;
  uint64_t index_offset = 0;
  gfx::IndexType index_type{};
  uint32_t count = 0;

  // False when the context refuses the draw.
  bool Draw(gfx::Context* context) const;
};

// Gives draws their indexes: the guest's own from the mirror, built-in patterns, or conversions
// that last for the frame. Renderer thread only.
class Primitives final : public qor::graphics::PrimitiveProcessor {
 public:
  Primitives(const qor::graphics::RegisterFile& registers, GuestMemory& mirror,
             gfx::Context* context)
      : PrimitiveProcessor(registers, mirror.memory(), mirror),
        mirror_(mirror),
        context_(context) {}
  ~Primitives() override { ShutdownCommon(); }

  bool Initialize();

  // Uploads what has been converted since the last call; false when that is nothing.
  bool UploadConverted();
  // Empty for an unknown kind of index buffer.
  std::optional<HostGeometry> GetGeometry(const ProcessingResult& result) const;
  void EndFrame();

 private:
  static constexpr uint32_t kConvertedBytes = 32 << 20;

  bool InitializeBuiltinIndexBuffer(size_t size_bytes,
                                    const std::function<void(void*)>& fill) override;
  void* RequestHostConvertedIndexBufferForCurrentFrame(qor::graphics::xenos::IndexFormat format,
                                                       uint32_t index_count, bool coalign_for_simd,
                                                       uint32_t guest_address,
                                                       uint64_t& handle) override;

  GuestMemory& mirror_;
  gfx::Context* context_;
  gfx::Ref<gfx::Buffer> builtin_buffer_;
  gfx::Ref<gfx::Buffer> converted_buffer_;
  std::vector<uint8_t> staging_;
  uint32_t used_bytes_ = 0;
  uint32_t uploaded_bytes_ = 0;
  std::vector<uint64_t> offsets_;  // By handle.
};

}  // namespace prismark
