/*
 * Decodes guest textures on the GPU: a compute shader reads the guest's bytes from the mirror's
 * buffer and writes host texels into a buffer, from which they are copied into the texture. Load
 * runs the steps in order: check the pipeline, lay out the levels, make the buffer large enough,
 * dispatch, copy. All loads and pipelines share the one buffer, so its contents count only until
 * the next load. The pipelines are made in the constructor, and one that fails just makes its
 * formats fail to load.
 */
#include "prismark/draw/textures/texture_loader.h"

#include <algorithm>
#include <bit>

#include "prismark/draw/shaders/spirv_naming.h"
#include "prismark/draw/textures/texture_formats.h"
#include "qor/logging/log.h"

namespace prismark {
namespace {

namespace graphics = qor::graphics;

// These names go to PrepareForDiligent and are looked up again in CreatePipeline, so both uses
// have to agree.
constexpr spirv::ResourceName kDest{.set = 0, .name = "YuTextureLoadDest"};
constexpr spirv::ResourceName kSource{.set = 1, .name = "YuTextureLoadSource"};
constexpr spirv::ResourceName kConstants{.push_constant = true, .name = "YuTextureLoadConstants"};

constexpr uint64_t kSmallestBuffer = 4 << 20;
// The shaders read up to so many bytes at a time.
constexpr uint64_t kSourceElementSize = 16;

}  // namespace

TextureLoader::TextureLoader(GuestMemory& mirror, gfx::Context* context)
    : mirror_(mirror), context_(context) {
  // Slots of unused shaders stay empty, as do those of shaders that failed; Has answers false for
  // both.
  for (uint32_t i = 0; i < pipelines_.size(); ++i) {
    if (IsLoadShaderUsed(LoadShaderIndex{i})) pipelines_[i] = CreatePipeline(LoadShaderIndex{i});
  }
}

TextureLoader::LoadPipeline TextureLoader::CreatePipeline(LoadShaderIndex index) const {
  constexpr auto kStage = gfx::ShaderStage::kCompute;
  gfx::RenderDevice* device = context_->device();
  const auto [name, code] = graphics::GetLoadShaderModule(index);
  const auto shader = device->CreateShader(
      name, kStage, spirv::PrepareForDiligent(code, std::array{kDest, kSource, kConstants}));
  if (!shader) {
    QOR_LOG_ERROR("[prismark] texture load shader {}: gfx did not accept it", name);
    return {};
  }
  LoadPipeline made{device->CreateComputePipeline({fmt::format("Prismark {}", name), shader})};
  if (!made.pipeline) {
    QOR_LOG_ERROR("[prismark] texture load pipeline {}: gfx did not create it", name);
    return {};
  }
  made.binding = made.pipeline->CreateBinding();
  made.dest = made.binding->GetVariable(kStage, kDest.name);
  made.source = made.binding->GetVariable(kStage, kSource.name);
  made.constants = made.binding->GetVariable(kStage, kConstants.name);
  // A pipeline is handed out only with all three variables found, so the code that uses them after
  // Has need not test for null.
  if (made.dest && made.source && made.constants) return made;
  QOR_LOG_ERROR("[prismark] texture load pipeline {}: resources not found by name", name);
  return {};
}

bool TextureLoader::Has(LoadShaderIndex shader) const {
  // kNone is turned away before it can serve as an index.
  return shader != LoadShaderIndex::kNone && pipelines_[static_cast<size_t>(shader)].pipeline;
}

std::optional<uint64_t> TextureLoader::Load(const graphics::TextureLoadRequest& request,
                                            gfx::Texture* texture) {
  if (!Has(request.load_shader)) return std::nullopt;
  const Layout layout(request);
  // Nothing to copy is a success of 0 bytes, unlike nullopt, which means that the load failed.
  if (layout.copies().empty()) return 0;
  // The buffer comes first, because growing it rebinds the destination that Decode writes to. The
  // texture is not touched unless every dispatch went through.
  if (!EnsureBuffer(layout.size()) || !Decode(request, layout)) return std::nullopt;
  CopyLevels(layout, texture);
  return layout.size();
}

bool TextureLoader::EnsureBuffer(uint64_t size) {
  gfx::RenderDevice* device = context_->device();
  if (size > device->info().max_storage_buffer_range) return false;
  if (!buffer_ || buffer_->size() < size) {
    // Sizes go up to a power of two and at least 4 MiB, so 3 MiB gets 4 and 5 MiB gets 8. The
    // buffer never shrinks, and a slowly growing series of textures seldom replaces it.
    buffer_ = device->CreateBuffer({.name = "Prismark texture load",
                                    .size = std::max(std::bit_ceil(size), kSmallestBuffer),
                                    .bind = gfx::Bind::kUnorderedAccess,
                                    .zeroed = false});
    // All at once, so that no idle pipeline keeps the old one alive.
    for (const LoadPipeline& pipeline : pipelines_) {
      if (pipeline.dest) pipeline.dest->Set(buffer_);
    }
  }
  return buffer_ != nullptr;
}

bool TextureLoader::BindSource(const graphics::TextureLoadRequest& request, bool mips) {
  const uint32_t address = mips ? request.key.mip_address() : request.key.base_address();
  // The size is rounded up to whole 16-byte elements, so that the last read stays within the bound
  // range: 1000 bytes become 1008. The checks below use the rounded size.
  const uint64_t size = qor::AlignUp<uint64_t>(
      mips ? request.guest_layout.mips_extent_bytes : request.guest_layout.base.level_extent_bytes,
      kSourceElementSize);
  return size != 0 && graphics::xenos::IsInPhysicalMemory(address, size) &&
         size <= context_->device()->info().max_storage_buffer_range &&
         pipelines_[static_cast<size_t>(request.load_shader)].source->Set(
             gfx::BufferRange{mirror_.buffer(), address, size, /*read_only=*/true});
}

bool TextureLoader::Decode(const graphics::TextureLoadRequest& request, const Layout& layout) {
  const auto shader = static_cast<size_t>(request.load_shader);
  const graphics::LoadShaderInfo& info = graphics::kLoadShaderInfo[shader];
  const LoadPipeline& pipeline = pipelines_[shader];
  // Has to come before the dispatches, which read the mirror's buffer.
  mirror_.PrepareForRead();
  context_->SetPipelineState(pipeline.pipeline);
  context_->CommitShaderResources(pipeline.binding);
  for (const Layout::StoredLevel& level : layout.stored_levels()) {
    // Bound for each level, since the base and the mips lie at separate guest addresses.
    if (!BindSource(request, level.is_mip)) return false;
    // A copy, because the offsets move on with each layer: layer 2 reads two guest strides past
    // the level's start and writes two host strides past it.
    graphics::TextureLoadConstants constants = level.constants;
    for (uint32_t layer = 0; layer < layout.layer_count(); ++layer) {
      pipeline.constants->SetConstants(gfx::AsBytes(std::span(&constants, 1)));
      if (!context_->Dispatch(info.GetGroupCountX(constants.width_blocks),
                              info.GetGroupCountY(constants.height_blocks), constants.depth)) {
        return false;
      }
      constants.guest_offset += level.guest_layer_stride;
      constants.host_offset += level.host_layer_stride;
    }
  }
  return true;
}

void TextureLoader::CopyLevels(const Layout& layout, gfx::Texture* texture) {
  const gfx::FormatInfo& format = gfx::GetFormatInfo(texture->format());
  for (const VkBufferImageCopy& copy : layout.copies()) {
    // Vulkan gives these lengths in texels, and the upload wants bytes. For BC1, 256 texels make
    // 64 blocks of 8 bytes, a pitch of 512; 256 rows then make a slice of 32768. A length of 0,
    // which Vulkan reads as tightly packed, would give a pitch of 0 here, so the layout has to
    // fill both in.
    const uint32_t row_pitch = copy.bufferRowLength / format.block_size * format.block_bytes;
    const uint32_t slice_pitch = copy.bufferImageHeight / format.block_size * row_pitch;
    for (uint32_t layer = 0; layer < layout.layer_count(); ++layer) {
      // Layers are read one slice pitch apart, so that must match the host stride by which Decode
      // spaced them.
      context_->UpdateTexture(
          texture, {.mip = copy.imageSubresource.mipLevel, .layer = layer},
          gfx::BufferTexels{buffer_, copy.bufferOffset + uint64_t{layer} * slice_pitch, row_pitch,
                            slice_pitch});
    }
  }
}

}  // namespace prismark
