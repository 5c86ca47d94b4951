#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <glslang/SPIRV/spirv.hpp>

namespace qor::ui::vulkan {
class VulkanDevice;
}

namespace qor::graphics {

inline constexpr uint32_t kSpirv1_0 = 0x10000;
inline constexpr uint32_t kSpirv1_3 = 0x10300;
inline constexpr uint32_t kSpirv1_4 = 0x10400;
inline constexpr uint32_t kSpirv1_5 = 0x10500;

// What the host device lets translated shaders use.
struct SpirvFeatures {
  // Everything, or the least that Vulkan guarantees.
  explicit SpirvFeatures(bool all);
  SpirvFeatures() : SpirvFeatures(false) {}
  explicit SpirvFeatures(const ui::vulkan::VulkanDevice* device);

  uint32_t spirv_version;
  // Decides into how many bindings guest memory is split.
  uint32_t max_storage_buffer_range;

  // Without it, the vertex shader reads 32-bit indexes again from guest memory.
  bool full_draw_index_uint32;
  // Without these, memory export from the stage is dropped.
  bool vertex_pipeline_stores_and_atomics;
  bool fragment_stores_and_atomics;
  // For the writer of the modification key; the translator follows the key.
  bool clip_distance;
  bool cull_distance;
  // Without it, texture fetches apply `texture_swizzles` themselves.
  bool image_view_format_swizzle;
  bool signed_zero_inf_nan_preserve_float32;
  bool denorm_flush_to_zero_float32;
  bool rounding_mode_rte_float32;
  // Without it, the in-shader render backend interlocks whole pixels.
  bool fragment_shader_sample_interlock;
  bool demote_to_helper_invocation;
  // Allows alpha to coverage on host render targets.
  bool sample_rate_shading;
  // Without it, fetch constants are read at indexes that a compiler cannot work out. Software
  // drivers specialise shaders for uniforms at known places, and Mesa 22.3 crashes when such a
  // place is in a stage's fourth uniform buffer.
  bool static_fetch_constant_indexes;
  // Constant blocks are read-only storage buffers, on drivers that would otherwise compile and
  // keep a copy of a shader for each set of values in its uniform buffers
  // (ui::vulkan::ConstantsInStorageBuffers).
  bool constants_in_storage_buffers;
};

// The storage class and the block decoration of constant blocks, and the type of the descriptors
// that bind them, for translations and for everything that lays out or writes their bindings.
spv::StorageClass ConstantsStorageClass(const SpirvFeatures& features);
spv::Decoration ConstantsBlockDecoration(const SpirvFeatures& features);
VkDescriptorType ConstantsDescriptorType(const SpirvFeatures& features);

// Everything that is fixed for a translator's life.
struct SpirvTranslatorConfig {
  SpirvFeatures features;
  // Whether two guest samples are two host samples, rather than samples 0 and 3 of four.
  bool native_2x_msaa_with_attachments = false;
  bool native_2x_msaa_no_attachments = false;
  // Fragment shaders do the render backend's work on an EDRAM buffer and have no outputs.
  bool edram_fragment_shader_interlock = false;
  // Host pixels per guest pixel. Only the float scales may be fractions.
  uint32_t draw_resolution_scale_x = 1;
  uint32_t draw_resolution_scale_y = 1;
  float draw_resolution_scale_x_float = 1.0f;
  float draw_resolution_scale_y_float = 1.0f;
};

}  // namespace qor::graphics
