/*
 * Each draw is read from the register file and described in a result that a backend can act on.
 * The topology is settled first, because the auto-indexed and indexed paths both depend on it to
 * choose between the guest's indexes, a built-in pattern and a converted copy. Indexed draws go
 * through the conversion cache, which InitializeCommon creates, so that must have succeeded before
 * the first draw. Cached results carry buffer handles, and the cache must therefore be cleared as
 * soon as those handles lapse.
 */
#include "qor/graphics/primitive/primitive_processor.h"

#include <algorithm>
#include <utility>

#include "qor/graphics/draw/draw_util.h"
#include "qor/graphics/flags/flags.h"
#include "qor/logging/log.h"

namespace qor::graphics {
namespace {

using xenos::Endian;
using xenos::IndexFormat;
using xenos::PrimitiveType;
using ShaderType = Shader::HostVertexShaderType;

// Both types draw from the built-in strips and carry TopologyChange::kNone, so the two paths must
// test for them before they look at the topology change.
bool IsExpanded(ShaderType type) {
  return type == ShaderType::kPointListAsQuads || type == ShaderType::kRectangleListAsQuads;
}

// Modes beyond kAdaptive are refused first, so the later test only has to tell adaptive from the
// rest. Patches accept adaptive mode, while plain triangle and quad lists do not.
std::optional<ShaderType> GetDomainShaderType(PrimitiveType type, xenos::TessellationMode mode) {
  if (mode > xenos::TessellationMode::kAdaptive) return std::nullopt;
  if (type == PrimitiveType::kTrianglePatch) return ShaderType::kTriangleDomainPatchIndexed;
  if (type == PrimitiveType::kQuadPatch) return ShaderType::kQuadDomainPatchIndexed;
  // Edge factors take the place of the indexes, which leaves none for control points.
  if (mode == xenos::TessellationMode::kAdaptive) return std::nullopt;
  if (type == PrimitiveType::kTriangleList) return ShaderType::kTriangleDomainCPIndexed;
  if (type == PrimitiveType::kQuadList) return ShaderType::kQuadDomainCPIndexed;
  return std::nullopt;
}

}  // namespace

bool PrimitiveProcessor::InitializeCommon(bool full_32bit_vertex_indices_supported,
                                          bool triangle_fans_supported, bool line_loops_supported,
                                          bool quad_lists_supported,
                                          bool point_sprites_supported_without_vs_expansion,
                                          bool rectangle_lists_supported_without_vs_expansion) {
  // A flag can add a conversion but cannot remove one that the host needs. Points and rectangles
  // have no flag and follow the host's support alone.
  conversions_ = {
      .indexes_to_24_bits = !full_32bit_vertex_indices_supported,
      .triangle_fans = !triangle_fans_supported || FLAGS_force_convert_triangle_fans_to_lists.Get(),
      .line_loops = !line_loops_supported || FLAGS_force_convert_line_loops_to_strips.Get(),
      .quad_lists = !quad_lists_supported || FLAGS_force_convert_quad_lists_to_triangle_lists.Get(),
      .expand_points = !point_sprites_supported_without_vs_expansion,
      .expand_rectangles = !rectangle_lists_supported_without_vs_expansion};
  // Line loops are left out because they need no pattern: without indexes they use a closing
  // index, and with indexes they are converted. This must follow the assignment of conversions_,
  // which selects the patterns.
  builtin_ = BuiltinIndexes(conversions_.expand_points, conversions_.expand_rectangles,
                            conversions_.triangle_fans, conversions_.quad_lists);
  cache_.emplace(memory_);
  // A host that needs no pattern leaves the size at 0, and then no built-in buffer is created.
  if (builtin_.size() != 0 && !InitializeBuiltinIndexBuffer(builtin_.size(), [this](void* buffer) {
        builtin_.Fill(buffer);
      })) {
    // Dropping the cache makes a later ClearPerFrameCache do nothing after a failed start.
    ShutdownCommon();
    return false;
  }
  return true;
}

void PrimitiveProcessor::ClearPerFrameCache() {
  // The cache is empty before InitializeCommon and after ShutdownCommon.
  if (cache_) cache_->Clear();
}

bool PrimitiveProcessor::Process(ProcessingResult& result) {
  const auto initiator = register_file_.Get<reg::VGT_DRAW_INITIATOR>();
  // Assigning the whole structure clears what an earlier draw left in it. The paths below rely on
  // this and set only what differs from the defaults, such as a vertex count other than 0.
  result = {.guest_primitive_type = initiator.prim_type,
            .host_primitive_type = initiator.prim_type,
            .guest_index_count = initiator.num_indices};

  const std::optional<TopologyChange> change = ChooseTopology(result);
  if (!change) {
    const auto type = static_cast<uint32_t>(initiator.prim_type);
    // The type indexes the bitset directly, which has a bit for each value of the field.
    // Tessellated and plain draws share that bit, so whichever is refused first is the one that
    // gets logged.
    if (!warned_types_[type]) {
      QOR_GPU_LOG_WARN(
          "PrimitiveProcessor: Unsupported primitive type {}{}", type,
          draw_util::IsTessellationEnabled(register_file_) ? " with tessellation" : "");
    }
    warned_types_.set(type);
    return false;
  }
  const bool indexed = initiator.source_select == xenos::SourceSelect::kDMA;
  if (!indexed && initiator.source_select != xenos::SourceSelect::kAutoIndex) {
    // std::exchange returns the old value, so the warning is logged for the first such draw alone.
    if (!std::exchange(warned_source_, true)) {
      QOR_GPU_LOG_WARN("PrimitiveProcessor: Indexes inside a draw packet are not supported");
    }
    return false;
  }

  if (indexed) return ProcessIndexed(*change, result);
  ProcessAutoIndexed(*change, result);
  return true;
}

// Besides returning the change, this fills in the shader type, the tessellation mode and the host
// primitive type. With tessellation the host primitive type stays the guest's.
std::optional<TopologyChange> PrimitiveProcessor::ChooseTopology(ProcessingResult& result) const {
  if (draw_util::IsTessellationEnabled(register_file_)) {
    result.tessellation_mode = register_file_.Get<reg::VGT_HOS_CNTL>().tess_mode;
    const auto domain = GetDomainShaderType(result.guest_primitive_type, result.tessellation_mode);
    if (!domain) return std::nullopt;
    result.host_vertex_shader_type = *domain;
    return TopologyChange::kNone;
  }

  const auto convert = [&result](bool needed, PrimitiveType host_type, TopologyChange change) {
    if (!needed) return TopologyChange::kNone;
    result.host_primitive_type = host_type;
    return change;
  };
  // An expanded draw becomes a triangle strip yet reports no topology change, since its indexes
  // come from the built-in strips and the guest's are not rewritten.
  const auto expand = [&](bool needed, ShaderType shader_type) {
    if (needed) result.host_vertex_shader_type = shader_type;
    return convert(needed, PrimitiveType::kTriangleStrip, TopologyChange::kNone);
  };
  switch (result.guest_primitive_type) {
    case PrimitiveType::kLineList:
    case PrimitiveType::kLineStrip:
    case PrimitiveType::kTriangleList:
    case PrimitiveType::kTriangleStrip:
      return TopologyChange::kNone;
    case PrimitiveType::kPointList:
      return expand(conversions_.expand_points, ShaderType::kPointListAsQuads);
    case PrimitiveType::kRectangleList:
      return expand(conversions_.expand_rectangles, ShaderType::kRectangleListAsQuads);
    case PrimitiveType::kTriangleFan:
      return convert(conversions_.triangle_fans, PrimitiveType::kTriangleList,
                     TopologyChange::kFanToList);
    case PrimitiveType::kLineLoop:
      return convert(conversions_.line_loops, PrimitiveType::kLineStrip,
                     TopologyChange::kLoopToStrip);
    case PrimitiveType::kQuadList:
      return convert(conversions_.quad_lists, PrimitiveType::kTriangleList,
                     TopologyChange::kQuadsToList);
    default:
      return std::nullopt;
  }
}

// Each point or rectangle becomes a strip of its own, and the reset index parts one from the next.
// The division drops an incomplete primitive: 7 indexes of a rectangle list make 7 / 3 = 2
// rectangles. The format describes the built-in indexes, not the guest's.
void PrimitiveProcessor::ExpandInVertexShader(ProcessingResult& result) {
  const uint32_t guest_vertices = result.guest_primitive_type == PrimitiveType::kPointList ? 1 : 3;
  result.host_draw_vertex_count =
      BuiltinIndexes::StripIndexCount(result.guest_index_count / guest_vertices);
  result.host_index_format = IndexFormat::kInt32;
  result.host_primitive_reset_enabled = true;
  result.host_index_buffer_handle = BuiltinIndexes::kStripsOffset;
}

void PrimitiveProcessor::ProcessAutoIndexed(TopologyChange change, ProcessingResult& result) const {
  if (IsExpanded(result.host_vertex_shader_type)) {
    result.index_buffer_type = ProcessedIndexBufferType::kHostBuiltinForAuto;
    return ExpandInVertexShader(result);
  }
  result.host_draw_vertex_count = GetConvertedIndexCount(change, result.guest_index_count);
  // The closing vertex spares the loop an index buffer. For 4 guest vertices, 0 to 3, vertex 4 is
  // the one that stands for vertex 0.
  if (change == TopologyChange::kLoopToStrip) {
    result.line_loop_closing_index = result.guest_index_count;
  } else if (change != TopologyChange::kNone) {
    result.index_buffer_type = ProcessedIndexBufferType::kHostBuiltinForAuto;
    result.host_index_buffer_handle =
        change == TopologyChange::kFanToList ? builtin_.fans_offset() : builtin_.quads_offset();
  }
}

bool PrimitiveProcessor::ProcessIndexed(TopologyChange change, ProcessingResult& result) {
  const GuestIndexes indexes = GetGuestIndexes(register_file_);
  result.guest_index_base = indexes.address;
  // This replaces the count from the draw initiator, and must do so before ExpandInVertexShader
  // divides it into primitives.
  result.guest_index_count = indexes.count;
  result.host_shader_index_endian = indexes.endian;
  // An empty draw succeeds with a host count of 0, without touching the cache or the shared
  // memory.
  if (indexes.count == 0) return true;
  if (IsExpanded(result.host_vertex_shader_type)) {
    result.index_buffer_type = ProcessedIndexBufferType::kHostBuiltinForDMA;
    ExpandInVertexShader(result);
    return RequestGuestIndexes(indexes);
  }

  // A plain vertex shader can load wide indexes itself, but the host then sees no reset.
  const bool host_reads_indexes =
      change != TopologyChange::kNone || indexes.reset_index || result.IsTessellated();
  const bool holds_edge_factors = result.tessellation_mode == xenos::TessellationMode::kAdaptive;
  // Values are cut to 24 bits only if they are 32-bit vertex numbers that the host itself reads.
  // Edge factors are not vertex numbers, and losing bits would change them.
  const IndexConversionKey key{indexes, change,
                               conversions_.indexes_to_24_bits &&
                                   indexes.format == IndexFormat::kInt32 && host_reads_indexes &&
                                   !holds_edge_factors};
  const std::optional<ConvertedIndexes> converted = FindOrConvert(key);
  if (!converted) return false;
  // The plan's count, format and reset apply even when no copy is made, so they are taken before
  // the two cases part.
  result.host_draw_vertex_count = converted->plan.host_count;
  result.host_index_format = converted->plan.host_format;
  result.host_primitive_reset_enabled = converted->plan.host_reset;
  if (!converted->plan.needs_copy) {
    result.index_buffer_type = ProcessedIndexBufferType::kGuestDMA;
    return RequestGuestIndexes(indexes);
  }
  result.index_buffer_type = ProcessedIndexBufferType::kHostConverted;
  result.host_index_buffer_handle = converted->handle;
  // The copy is already in the host's order, and a second swap in the shader would scramble it.
  if (key.to_host_order) result.host_shader_index_endian = Endian::kNoSwap;
  return true;
}

bool PrimitiveProcessor::RequestGuestIndexes(const GuestIndexes& indexes) {
  if (shared_memory_.RequestRange(indexes.address, indexes.size_bytes())) return true;
  QOR_GPU_LOG_ERROR(
      "PrimitiveProcessor: Failed to request the index buffer at 0x{:08X} (size {}) in the shared "
      "memory",
      indexes.address, indexes.size_bytes());
  return false;
}

std::optional<ConvertedIndexes> PrimitiveProcessor::FindOrConvert(const IndexConversionKey& key) {
  const bool reads_indexes =
      key.change != TopologyChange::kNone || key.to_host_order || key.reset_index.has_value();
  // Without a change, a swap or a reset there is nothing to look for in the indexes, and short
  // buffers are cheap to convert again. std::cmp_less compares by value across signedness, so a
  // negative limit would admit every count instead of wrapping to a huge one.
  if (!reads_indexes ||
      std::cmp_less(key.count, FLAGS_primitive_processor_cache_min_indices.Get())) {
    return Convert(key);
  }
  if (const ConvertedIndexes* cached = cache_->Find(key)) return *cached;
  // The write count is taken before the indexes are read. Taken afterwards, it would include a
  // guest write made during the conversion, and a stale result would pass for a current one.
  const uint32_t write_count = cache_->Watch(key);
  const std::optional<ConvertedIndexes> converted = Convert(key);
  // A failure is not stored, so the next draw with this key tries again.
  if (converted) cache_->Store(key, write_count, *converted);
  return converted;
}

std::optional<ConvertedIndexes> PrimitiveProcessor::Convert(const IndexConversionKey& key) {
  const void* guest = memory_.TranslatePhysical(key.address);
  ConvertedIndexes converted{.plan = PlanIndexConversion(key, guest)};
  const IndexConversionPlan& plan = converted.plan;
  // No buffer is requested when the guest's indexes serve as they are or nothing is left to draw.
  // The handle then keeps its default.
  if (!plan.needs_copy || plan.host_count == 0) return converted;

  // Co-alignment makes sense only if each host index has the same size and position as its guest
  // index.
  const bool one_for_one = key.change == TopologyChange::kNone && plan.host_format == key.format;
  void* host = RequestHostConvertedIndexBufferForCurrentFrame(
      plan.host_format, plan.host_count, one_for_one, key.address, converted.handle);
  if (host == nullptr) return std::nullopt;
  // The buffer was sized from this plan, so the same plan must be passed on.
  ConvertIndexes(key, plan, guest, host);
  return converted;
}

}  // namespace qor::graphics
