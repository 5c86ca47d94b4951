/*
 * Logs chosen draws and their shaders, constants and matrices for debugging, and can suppress
 * draws by shader hash. The environment switches are read once, in the constructor; the draw log's
 * limit is a flag that is read at each draw. Inspect looks at a draw and tells whether it should
 * go ahead, while ProbePlaced serves the probes for near planes and the sky. Counters, remembered
 * frames and sets of hashes in the object keep the output bounded or thinned out, so its methods
 * need calls in draw order with a frame number that changes from frame to frame.
 */
#include "prismark/draw/diagnostics.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "prismark/draw/switches.h"
#include "prismark/post/gtao_projection.h"
#include "qor/base/byte_order.h"
#include "qor/base/text.h"
#include "qor/cvar/flag.h"
#include "qor/logging/log.h"

QOR_DEFINE_INT32(
    prismark_draw_log, 0, "Prismark",
    "Bring-up: log the first N draws Prismark processes (primitive, indices, shaders)");

namespace prismark {
namespace {

namespace regno = qor::graphics::regno;
namespace xenos = qor::graphics::xenos;

template <typename Enum>
uint32_t Number(Enum value) {
  return static_cast<uint32_t>(value);
}

// No value means that the switch is off. Only the leading number is read, so "30,5" gives 30, on
// which PMX_NEAR_DUMP relies; text without a number gives 0, which is at once.
std::optional<double> SecondsSwitch(const char* name) {
  const std::optional<std::string> text = qor::GetNonEmptyEnv(name);
  return text ? std::optional(std::strtod(text->c_str(), nullptr)) : std::nullopt;
}

std::set<uint64_t> HashesSwitch(const char* name) {
  std::set<uint64_t> hashes;
  for (const ShaderPair& entry : ParseShaderPairs(qor::GetEnv(name).value_or(""))) {
    // Only the `vertex` member of an entry is used, for the list of pixel shaders as well.
    hashes.insert(entry.vertex);
  }
  return hashes;
}

// The join puts spaces between the words and the format one in front: " 0000000A 000000FF".
// Callers add no space of their own.
std::string WordsText(std::span<const uint32_t> words) {
  return fmt::format(" {:08X}", fmt::join(words, " "));
}

std::string DepthText(const DrawContext& draw) {
  return fmt::format("{}{}", draw.state.depth_test ? "test" : "off",
                     draw.state.depth_write ? "+write" : "");
}

const char* KindOf(const HostTarget* target) {
  if (!target) return "none";
  return target->depth ? "depth" : "colour";
}

std::string FetchConstantsText(const DrawContext& draw) {
  std::string text;
  // Covers the first half of the texture fetch slots only.
  for (uint32_t slot = 0; slot < xenos::kTextureFetchConstantCount / 2; ++slot) {
    text += fmt::format("\n  fetch {:2}:{}", slot,
                        WordsText(qor::graphics::ToWords(draw.regs.GetTextureFetch(slot))));
  }
  return text;
}

std::string VertexFetchesText(const DrawContext& draw) {
  const auto& bitmap = draw.vertex_shader->constant_register_map().vertex_fetch_bitmap;
  std::string text = WordsText(bitmap);
  // Decodes just the slots whose bit is set, as the others are not read by this shader and may
  // hold anything.
  ForEachSetBit(bitmap, [&](uint32_t slot) {
    const xenos::yu_gpu_vertex_fetch_t fetch = draw.regs.GetVertexFetch(slot);
    text +=
        fmt::format(" [vf{} type {} address {:08X} size {} endian {}]", slot, Number(fetch.type),
                    fetch.address_bytes(), fetch.size_bytes(), Number(fetch.endian));
  });
  return text;
}

void DumpVertexShader(const DrawContext& draw) {
  uint32_t textures = 0;
  for (const auto& binding : draw.vertex_shader->texture_bindings()) {
    // One bit for each fetch constant: slots 0 and 3 print as 00000009.
    textures |= 1u << binding.fetch_constant;
  }
  QOR_LOG_INFO("[prismark] VS {:016X} disassembly:\n{}", draw.hashes().vertex,
               draw.vertex_shader->ucode_disassembly());
  // A draw may have no pixel shader.
  if (draw.pixel_shader) {
    QOR_LOG_INFO("[prismark] its PS {:016X} disassembly:\n{}", draw.hashes().pixel,
                 draw.pixel_shader->ucode_disassembly());
  }
  QOR_LOG_INFO("[prismark] its fetch constants:{}", FetchConstantsText(draw));
  QOR_LOG_INFO("[prismark] its vertex fetch bitmap:{}; textures used {:08X}",
               VertexFetchesText(draw), textures);
}

std::string ConstantText(const DrawContext& draw, uint32_t number) {
  return fmt::format("{:.5f}", fmt::join(draw.regs.GetFloatConstant(number), " "));
}

}  // namespace

void LogProgramOrigin(xenos::ShaderType type, const GuestProgram& program) {
  constexpr size_t kMostWords = 512;
  // Caps the line's length; a shorter program is printed whole.
  std::vector<uint32_t> words(std::min(program.words.size(), kMostWords));
  // The words are kept in the opposite byte order, so each is swapped to read as a number:
  // 0x78563412 prints as 12345678.
  for (size_t i = 0; i < words.size(); ++i) words[i] = qor::ByteSwap(program.words[i]);
  QOR_LOG_ERROR("[prismark] the {} program came from {} at {:#x} (packet {:#x}) in {}:{}",
                type == xenos::ShaderType::kVertex ? "vertex" : "pixel",
                program.immediate ? "IM_LOAD_IMMEDIATE" : "IM_LOAD", program.address,
                program.packet, program.call_name, WordsText(words));
}

void LogScopeResearch(const DrawContext& draw, const HostTarget* target, ScopeWatch& scope) {
  constexpr uint32_t kMostDraws = 400;
  // Indexed by the research mode's number, so the order must follow that enum and a new mode needs
  // its text here.
  constexpr const char* kModes[] = {"off", "not scoped", "scoped", "after the present"};
  // The count lives in the caller's ScopeWatch, so the limit holds for that object and not for
  // each frame.
  if (scope.research_draws >= kMostDraws) return;
  ++scope.research_draws;
  // Has no value when no extent can be told from the draw's inline vertices; the line then ends
  // after the blend word.
  const std::optional<Extent> quad = InlineExtent(draw.copies, draw.vertex_count());
  QOR_LOG_INFO(
      "[prismark] scope research, {}: vs {:016X} ps {:016X}, {} vertices{}, target {}x{} ({}), "
      "depth {}{}, blend {:08X}{}",
      kModes[Number(scope.research)], draw.hashes().vertex, draw.hashes().pixel,
      draw.vertex_count(), draw.copies.empty() ? "" : " inline", target ? target->guest_width : 0,
      target ? target->guest_height : 0, KindOf(target),
      draw.depth_control.z_enable ? "tested" : "off",
      draw.depth_control.z_enable && draw.depth_control.z_write_enable ? " written" : "",
      draw.regs[regno::RB_BLENDCONTROL0],
      quad ? fmt::format(", x {:.1f}..{:.1f} y {:.1f}..{:.1f}", quad->x0, quad->x1, quad->y0,
                         quad->y1)
           : "");
}

DrawDiagnostics::DrawDiagnostics()
    : dump_draws_after_(SecondsSwitch("PMX_DRAWS_AFTER_S")),
      dump_vertex_hash_(HexSwitch("PMX_DUMP_VS")),
      dump_pixel_hash_(HexSwitch("PMX_DUMP_PS")),
      skipped_vertex_hashes_(HashesSwitch("PMX_SKIP_VS")),
      skipped_pixel_hashes_(HashesSwitch("PMX_SKIP_PS")),
      constants_{HexSwitch("PMX_VS_CONSTANTS"),
                 qor::LeadingInteger<int32_t>(qor::GetEnv("PMX_VS_CONSTANT_TRACE").value_or("-1"))},
      near_dump_after_(SecondsSwitch("PMX_NEAR_DUMP")) {
  const std::string near_dump = qor::GetEnv("PMX_NEAR_DUMP").value_or("");
  // The second field is how many frames to dump: "30,5" waits 30 seconds and then covers 5 frames.
  // Without it the member keeps its default.
  if (const auto fields = qor::Split(near_dump, ','); fields.size() > 1) {
    near_dump_frames_ = qor::LeadingInteger<uint64_t>(fields[1]);
  }
  // Level '2' selects the probe for matrices and any other level the plain one; an unset variable
  // leaves both off.
  if (qor::GetEnv("PMX_SKY_PROBE")) sky_probe_ = SwitchLevel("PMX_SKY_PROBE") == '2' ? '2' : '1';
}

// False means that the draw is to be skipped. The logging comes first, so a skipped draw still
// shows up in it.
bool DrawDiagnostics::Inspect(const DrawContext& draw, uint64_t frame) {
  const ShaderPair hashes = draw.hashes();
  if (logged_draws_ < FLAGS_prismark_draw_log.Get()) LogDraw(draw);
  if (dump_draws_after_) DumpDraw(draw);
  if (hashes.vertex == dump_vertex_hash_) {
    // Cleared so that the shader is dumped at its first draw only.
    dump_vertex_hash_ = 0;
    DumpVertexShader(draw);
  }
  if (draw.pixel_shader && hashes.pixel == dump_pixel_hash_) {
    dump_pixel_hash_ = 0;
    QOR_LOG_INFO("[prismark] PS {:016X} (VS {:016X}) disassembly:\n{}", hashes.pixel, hashes.vertex,
                 draw.pixel_shader->ucode_disassembly());
  }
  if (hashes.vertex == constants_.vertex_hash) WatchConstants(draw, frame);
  return !skipped_vertex_hashes_.contains(hashes.vertex) &&
         !skipped_pixel_hashes_.contains(hashes.pixel);
}

void DrawDiagnostics::LogDraw(const DrawContext& draw) {
  const Primitives::ProcessingResult& result = draw.primitives;
  // Raised before the line is written, so the numbering starts at 1.
  ++logged_draws_;
  QOR_LOG_INFO(
      "[prismark] draw {}: VGT_DRAW_INITIATOR {:08X} DMA base {:08X} size {:08X}; guest {} x{} -> "
      "host {} x{}, index buffer type {}, VS type {}, VS {:016X} PS {:016X}",
      logged_draws_, draw.regs[regno::VGT_DRAW_INITIATOR], draw.regs[regno::VGT_DMA_BASE],
      draw.regs[regno::VGT_DMA_SIZE], Number(result.guest_primitive_type), result.guest_index_count,
      Number(result.host_primitive_type), result.host_draw_vertex_count,
      Number(result.index_buffer_type), Number(result.host_vertex_shader_type),
      draw.hashes().vertex, draw.hashes().pixel);
}

void DrawDiagnostics::DumpDraw(const DrawContext& draw) {
  constexpr uint32_t kMostDraws = 900;
  // Reads the delay without a check, so the caller must have made sure that it is set. The limit
  // of 900 is for the object's life.
  if (dumped_draws_ == kMostDraws || qor::SecondsSince(start_) < *dump_draws_after_) return;
  ++dumped_draws_;
  QOR_LOG_INFO(
      "[prismark] draw dump {}: prim {} count {} index type {}; VS {:016X} PS {:016X}; surface "
      "{:08X} color {:08X} depth {:08X} modecontrol {:08X} depthcontrol {:08X}",
      dumped_draws_, Number(draw.primitives.guest_primitive_type),
      draw.primitives.guest_index_count, Number(draw.primitives.index_buffer_type),
      draw.hashes().vertex, draw.hashes().pixel, draw.regs[regno::RB_SURFACE_INFO],
      draw.regs[regno::RB_COLOR_INFO], draw.regs[regno::RB_DEPTH_INFO],
      draw.regs[regno::RB_MODECONTROL], draw.regs[regno::RB_DEPTHCONTROL]);
}

void DrawDiagnostics::WatchConstants(const DrawContext& draw, uint64_t frame) {
  constexpr uint32_t kTracedFrames = 1500;
  constexpr uint32_t kReportFrames = 600;
  ConstantWatch& watch = constants_;
  // The exchange returns the frame of the previous call, so only the first watched draw of each
  // frame goes on. Later draws of that frame may differ without being noticed.
  if (std::exchange(watch.frame, frame) == frame) return;
  const auto now = draw.regs.Get<AllConstants>(regno::FloatConstant(0));
  bool changed = false;
  // The first sample has nothing to be compared with; without the test on `frames` it would be set
  // against the initial values and count as a change.
  for (size_t i = 0; i < now.size() && watch.frames != 0; ++i) {
    // Compares bits, not numbers: a NaN that stays the same is no change, while 0 turning into -0
    // is one.
    if (std::memcmp(&now[i], &watch.last[i], sizeof(Float4)) == 0) continue;
    ++watch.changes[i];
    changed = true;
  }
  watch.last = now;
  watch.changed_frames += changed;

  const int32_t traced = watch.traced_register;
  // Three registers are printed, so the last one must exist too: with 256 constants, 253 is the
  // highest that can be traced. The signed size lets -1 be compared correctly.
  if (traced >= 0 && traced + 3 <= std::ssize(now) && watch.frames < kTracedFrames) {
    QOR_LOG_INFO("[prismark] VS constant trace: frame {} c{} {} | {} | {}", frame, traced,
                 ConstantText(draw, traced), ConstantText(draw, traced + 1),
                 ConstantText(draw, traced + 2));
  }
  // Counts sampled frames, so frames in which the shader draws nothing do not bring the report
  // nearer.
  if (++watch.frames % kReportFrames != 0) return;
  std::string registers;
  for (size_t i = 0; i < watch.changes.size(); ++i) {
    if (watch.changes[i] != 0) registers += fmt::format(" c{}:{}", i, watch.changes[i]);
  }
  QOR_LOG_INFO("[prismark] VS {:016X} constants: changed on {} of {} frames; per register:{}",
               watch.vertex_hash, watch.changed_frames, kReportFrames, registers);
  // Only the tallies start anew. `frames` and `last` go on, so the next period's first frame is
  // compared with this one.
  watch.changed_frames = 0;
  watch.changes = {};
}

void DrawDiagnostics::ProbePlaced(const DrawContext& draw, uint64_t frame) {
  if (near_dump_after_) DumpNearDraw(draw, frame);
  // The sky probes look only at draws that have a main size and write at least one colour target.
  if (!sky_probe_ || !draw.main_size || draw.state.color_count == 0) return;
  sky_probe_ == '2' ? ProbeSkyMatrices(draw, frame) : ProbeSky(draw, frame);
}

void DrawDiagnostics::DumpNearDraw(const DrawContext& draw, uint64_t frame) {
  if (qor::SecondsSince(start_) < *near_dump_after_) return;
  // Latched at the first draw after the delay, so the window is counted from there: first frame
  // 1000 with 5 frames gives 1000..1004.
  if (!near_dump_first_frame_) near_dump_first_frame_ = frame;
  if (frame - *near_dump_first_frame_ >= near_dump_frames_) return;
  const VertexConstants& constants = draw.constants;
  const std::optional<MatrixBlock> block = constants.FindPerspective();
  GtaoProjection projection;
  // The order matters: the block is read only if one was found, and the near plane only after the
  // matrix has proved to be a projection. Draws with a near plane of 0.5 or more are left out.
  if (!block || !GtaoProjection::FromMatrix(constants.Matrix(*block), projection) ||
      projection.near_plane() >= 0.5f) {
    return;
  }
  std::string values;
  // `registers` and `values` run in parallel: entry i holds the value of the register with number
  // `registers[i]`, which need not be i.
  for (uint32_t i = 0; i < std::min(constants.size(), 40u); ++i) {
    values +=
        fmt::format(" c{}=({:.4f})", constants.registers[i], fmt::join(constants.values[i], " "));
  }
  QOR_LOG_INFO("[prismark] near draw: frame {} vs {:016X} block c{}{} near {:.3f}:{}", frame,
               draw.hashes().vertex, constants.registers[block->index],
               block->by_columns ? " (columns)" : "", projection.near_plane(), values);
}

void DrawDiagnostics::ProbeSky(const DrawContext& draw, uint64_t frame) {
  constexpr size_t kMostPairs = 400;
  const ShaderPair hashes = draw.hashes();
  // The size is tested first, so a full set stops growing. The insertion fails for a pair already
  // seen, so each pair is logged once.
  if (probed_.size() >= kMostPairs || !probed_.emplace(hashes.vertex, hashes.pixel).second) return;
  QOR_LOG_INFO("[prismark] sky probe: VS {:016X} PS {:016X} depth {} frame {} c12 {} c15 {}",
               hashes.vertex, hashes.pixel, DepthText(draw), frame, ConstantText(draw, 12),
               ConstantText(draw, 15));
}

void DrawDiagnostics::ProbeSkyMatrices(const DrawContext& draw, uint64_t frame) {
  // Samples frames 900, 1200, 1500 and so on; 600 itself is excluded.
  if (frame <= 600 || frame % 300 != 0) return;
  // A new sampled frame empties the set, so each vertex shader is logged once in every such frame,
  // which shows how its matrix moves over time.
  if (std::exchange(sky_probe_frame_, frame) != frame) probed_.clear();
  // The pixel half is a constant 0, so draws that differ only in their pixel shader count as one.
  // ProbeSky fills the same set with real pairs, but the probe level lets only one of the two run.
  if (!probed_.emplace(draw.hashes().vertex, 0).second) return;
  const std::optional<MatrixBlock> block = draw.constants.FindPerspective();
  const std::string matrix =
      block ? fmt::format("matrix c{}{} rows {:.4f}", draw.constants.registers[block->index],
                          block->by_columns ? " (transposed)" : "",
                          fmt::join(draw.constants.Matrix(*block), " "))
            : "no matrix";
  QOR_LOG_INFO("[prismark] sky probe2: frame {} VS {:016X} depth {} {}", frame,
               draw.hashes().vertex, DepthText(draw), matrix);
}

}  // namespace prismark
