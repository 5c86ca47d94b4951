/*
 * Makes a pipeline's constant buffers and fills three of them for a draw. An upload writes the
 * system and fetch constants without comparing them, but the bool and loop constants only in a new
 * frame or when they differ from the last ones written. The motion buffer is just created here.
 */
#include "prismark/draw/state/shared_constants.h"

#include "prismark/draw/vertex_constants.h"

namespace prismark {

bool SharedConstantsUploader::CreateBuffers(gfx::RenderDevice* device, PipelineBuffers& buffers) {
  const auto create = [device](gfx::Ref<gfx::Buffer>& buffer, const char* name, size_t size) {
    buffer = device->CreateConstantBuffer(name, size);
    return buffer != nullptr;
  };
  return create(buffers.system_constants, "Prismark system constants",
                sizeof(SharedConstants::system)) &&
         create(buffers.bool_loop_constants, "Prismark bool/loop constants",
                sizeof(SharedConstants::bool_loop)) &&
         create(buffers.fetch_constants, "Prismark fetch constants",
                sizeof(SharedConstants::fetch)) &&
         create(buffers.motion_constants, "Prismark motion constants", sizeof(Float4));
}

bool SharedConstantsUploader::Upload(const Device& device, const PipelineBuffers& buffers,
                                     const SharedConstants& constants) {
  gfx::Context* context = device.context();
  if (bool_loop_frame_ != device.frame() || bool_loop_ != constants.bool_loop) {
    // Forgotten before the write, so that after a failed one the next call writes again, even with
    // the same constants in the same frame.
    bool_loop_frame_.reset();
    if (!context->WriteBuffer(buffers.bool_loop_constants, constants.bool_loop)) return false;
    bool_loop_ = constants.bool_loop;
    bool_loop_frame_ = device.frame();
  }
  return context->WriteBuffer(buffers.system_constants, constants.system) &&
         context->WriteBuffer(buffers.fetch_constants, constants.fetch);
}

}  // namespace prismark
