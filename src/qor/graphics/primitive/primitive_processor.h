#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "qor/graphics/guest/register_file.h"
#include "qor/graphics/memory/shared_memory.h"
#include "qor/graphics/primitive/builtin_indexes.h"
#include "qor/graphics/primitive/conversion_cache.h"
#include "qor/graphics/primitive/index_conversion.h"
#include "qor/graphics/shader/shader.h"

namespace qor::graphics {

// Decides how each guest draw's primitives and indexes reach the host: as they are, through a
// fixed pattern, or converted into a buffer that lives for the frame. A backend supplies the two
// kinds of buffer. Backend's thread only.
class PrimitiveProcessor {
 public:
  // Converted indexes that are co-aligned lie at the guest's address modulo this.
  static constexpr uint32_t kSimdAlignment = 16;

  enum class ProcessedIndexBufferType : uint32_t {
    kNone = 0,
    // The guest's own indexes, already requested in the shared memory.
    kGuestDMA = 1,
    kHostConverted = 2,
    kHostBuiltinForAuto = 3,
    // The vertex shader loads the guest's indexes itself; they are requested too.
    kHostBuiltinForDMA = 4,
  };

  struct ProcessingResult {
    xenos::PrimitiveType guest_primitive_type = {};
    xenos::PrimitiveType host_primitive_type = {};
    Shader::HostVertexShaderType host_vertex_shader_type = {};
    xenos::TessellationMode tessellation_mode = {};
    // No more than the index buffer holds.
    uint32_t guest_index_count = 0;
    // 0 when there is nothing to draw.
    uint32_t host_draw_vertex_count = 0;
    // The vertex that stands for vertex 0 at the end of a line loop without indexes; otherwise 0.
    uint32_t line_loop_closing_index = 0;
    ProcessedIndexBufferType index_buffer_type = {};
    uint32_t guest_index_base = 0;
    xenos::IndexFormat host_index_format = {};
    // The swap that the vertex shader must apply to an index. This is the guest's swap mode, except
    // where converted indexes are in the host's order already.
    xenos::Endian host_shader_index_endian = {};
    // Never for a list topology.
    bool host_primitive_reset_enabled = false;
    // The backend's handle of converted indexes, or the byte offset in the built-in buffer.
    uint64_t host_index_buffer_handle = 0;

    bool IsTessellated() const { return Shader::IsDomain(host_vertex_shader_type); }
  };

  PrimitiveProcessor(const PrimitiveProcessor&) = delete;
  PrimitiveProcessor& operator=(const PrimitiveProcessor&) = delete;
  virtual ~PrimitiveProcessor() = default;

  // Describes the draw in the register file. False when it cannot be drawn.
  bool Process(ProcessingResult& result);

 protected:
  PrimitiveProcessor(const RegisterFile& register_file, memory::Memory& memory,
                     SharedMemory& shared_memory)
      : register_file_(register_file), memory_(memory), shared_memory_(shared_memory) {}

  bool InitializeCommon(bool full_32bit_vertex_indices_supported, bool triangle_fans_supported,
                        bool line_loops_supported, bool quad_lists_supported,
                        bool point_sprites_supported_without_vs_expansion,
                        bool rectangle_lists_supported_without_vs_expansion);
  void ShutdownCommon() { cache_.reset(); }

  // Called whenever the handles of converted indexes lapse.
  void ClearPerFrameCache();

  // Creates the built-in index buffer and has `fill` write it. Called once at most.
  virtual bool InitializeBuiltinIndexBuffer(size_t size_bytes,
                                            const std::function<void(void*)>& fill) = 0;

  // Room for converted indexes until the frame ends; null when there is none.
  virtual void* RequestHostConvertedIndexBufferForCurrentFrame(xenos::IndexFormat format,
                                                               uint32_t index_count,
                                                               bool coalign_for_simd,
                                                               uint32_t guest_address,
                                                               uint64_t& handle) = 0;

 private:
  // What the host cannot do, or is told not to.
  struct Conversions {
    bool indexes_to_24_bits = false;
    bool triangle_fans = false;
    bool line_loops = false;
    bool quad_lists = false;
    bool expand_points = false;
    bool expand_rectangles = false;
  };

  // One warning for each value of the primitive type field.
  using WarnedTypes = std::bitset<64>;

  // The topology change that the result's host primitive type calls for; empty to refuse.
  std::optional<TopologyChange> ChooseTopology(ProcessingResult& result) const;
  static void ExpandInVertexShader(ProcessingResult& result);
  void ProcessAutoIndexed(TopologyChange change, ProcessingResult& result) const;
  bool ProcessIndexed(TopologyChange change, ProcessingResult& result);
  bool RequestGuestIndexes(const GuestIndexes& indexes);
  std::optional<ConvertedIndexes> FindOrConvert(const IndexConversionKey& key);
  std::optional<ConvertedIndexes> Convert(const IndexConversionKey& key);

  const RegisterFile& register_file_;
  memory::Memory& memory_;
  SharedMemory& shared_memory_;

  Conversions conversions_;
  BuiltinIndexes builtin_;
  std::optional<IndexConversionCache> cache_;

  WarnedTypes warned_types_;
  bool warned_source_ = false;
};

}  // namespace qor::graphics
