// The packets that reach the backend: shader loads, draws and swaps.

#include "qor/graphics/command/command_processor.h"
#include "qor/graphics/flags/flags.h"
#include "qor/graphics/shader/shader.h"

namespace qor::graphics {
namespace {

// A value other than the two names means no effect.
CommandProcessor::SwapPostEffect ConfiguredSwapPostEffect() {
  using enum CommandProcessor::SwapPostEffect;
  if (FLAGS_swap_post_effect.Is("fxaa")) return kFxaa;
  return FLAGS_swap_post_effect.Is("fxaa_extreme") ? kFxaaExtreme : kNone;
}

CommandProcessor::IndexBufferInfo DescribeIndexBuffer(const RegisterFile& registers) {
  const xenos::IndexFormat format = registers.Get<reg::VGT_DRAW_INITIATOR>().index_size;
  const auto size = registers.Get<reg::VGT_DMA_SIZE>();
  // Must be a power of two for the mask below. With 4-byte indices, a base ending in 6 is lowered
  // to end in 4, and 100 indices span 400 bytes.
  const uint32_t index_size = xenos::GetIndexSize(format);
  return {.format = format,
          .endianness = size.swap_mode,
          .count = size.num_indices,
          .guest_base =
              registers[regno::VGT_DMA_BASE] & xenos::kPhysicalAddressMask & ~(index_size - 1),
          .length = size.num_indices * index_size};
}

}  // namespace

// The first word carries both the address and the shader type. When the microcode does not lie
// within memory, the shader loaded before stays active.
void CommandProcessor::ExecuteShaderLoad(RingReader& payload) {
  const uint32_t address_and_type = payload.Read();
  const uint32_t address = pm4::PhysicalWordAddress(address_and_type);
  const uint32_t count = pm4::ShaderLoadWords(payload.Read());
  if (const uint32_t* words = TranslateWords(address, count)) {
    ActivateShader(pm4::ShaderLoadType(address_and_type), address, {words, count});
  }
}

void CommandProcessor::ExecuteImmediateShaderLoad(RingReader& payload) {
  const uint32_t type = pm4::ShaderLoadType(payload.Read());
  const uint32_t given_count = pm4::ShaderLoadWords(payload.Read());
  // The packet's own count may exceed what it holds, so it is cut to the words that remain.
  const uint32_t count = std::min(given_count, payload.remaining());
  // Taken before ReadRun moves the reader past the microcode, so that it names the first word.
  const uint32_t address = payload.guest_address();
  std::span<const uint32_t> words = payload.ReadRun(count);
  // A run ends where the ring does. If 10 words are wanted and 4 lie before the end, the second
  // read fetches the other 6. The joined copy is a member, so the span outlives this block, but
  // the next split load overwrites it.
  if (words.size() < count) {
    const std::span<const uint32_t> rest = payload.ReadRun(count - words.size());
    joined_microcode_.assign(words.begin(), words.end());
    joined_microcode_.insert(joined_microcode_.end(), rest.begin(), rest.end());
    words = joined_microcode_;
  }
  ActivateShader(type, address, words);
}

void CommandProcessor::ActivateShader(uint32_t type, uint32_t guest_address,
                                      std::span<const uint32_t> words) {
  // The type comes straight from the guest, so it is checked before it may choose a slot; an
  // unknown one leaves both active shaders as they were.
  const auto stage = static_cast<xenos::ShaderType>(type);
  if (stage != xenos::ShaderType::kVertex && stage != xenos::ShaderType::kPixel) {
    WarnOfBadPacket("a shader is of no known type at", guest_address);
    return;
  }
  Shader*& active =
      stage == xenos::ShaderType::kVertex ? active_vertex_shader_ : active_pixel_shader_;
  // A null result replaces the previous shader too, which is why DescribeDraw tests both pointers.
  active = LoadShader(stage, guest_address, words.data(), words.size());
}

void CommandProcessor::ExecuteDraw(pm4::Opcode opcode, uint32_t address, RingReader& payload) {
  // No draw depends on a visibility query.
  if (opcode == pm4::Opcode::DRAW_INDX) payload.Skip(1);
  // The order matters: the registers take the packet's values even with host rendering off, and
  // the backend is asked only if the packet was whole. The observer hears of the draw in each
  // case, with `drawn` false when one of the steps failed or was skipped.
  const bool drawn = ReadDrawRegisters(address, payload) && host_rendering_ && IssueCurrentDraw();
  if (const auto observer = draw_observer_.Get()) observer(DescribeDraw(opcode, address, drawn));
}

// False when the packet lacks its index buffer.
bool CommandProcessor::ReadDrawRegisters(uint32_t address, RingReader& payload) {
  const uint32_t initiator = payload.Read();
  WriteRegister(regno::VGT_DRAW_INITIATOR, initiator);
  if (FromWord<reg::VGT_DRAW_INITIATOR>(initiator).source_select != xenos::SourceSelect::kDMA) {
    return true;
  }
  // The base and the size take one word each. The initiator has already been written by now, so a
  // refused draw still changes that register.
  if (payload.remaining() < 2) {
    WarnOfBadPacket("a draw lacks its index buffer at", address);
    return false;
  }
  WriteRegister(regno::VGT_DMA_BASE, payload.Read());
  WriteRegister(regno::VGT_DMA_SIZE, payload.Read());
  return true;
}

// Works from the registers that ReadDrawRegisters has just set. For a draw without indexes from
// memory, the index registers may hold values of an earlier draw, so they are neither checked nor
// passed on.
bool CommandProcessor::IssueCurrentDraw() {
  const auto initiator = register_file_.Get<reg::VGT_DRAW_INITIATOR>();
  const bool is_indexed = initiator.source_select == xenos::SourceSelect::kDMA;
  const IndexBufferInfo index_buffer = DescribeIndexBuffer(register_file_);
  // Checked here so that the backend gets no index range beyond guest memory. The description it
  // receives is a local, valid only until IssueDraw returns.
  if (is_indexed && !xenos::IsInPhysicalMemory(index_buffer.guest_base, index_buffer.length)) {
    WarnOfBadPacket("an index buffer passes the end of memory from", index_buffer.guest_base);
    return false;
  }
  // The backend reports why a draw fails, and the buffer goes on without it.
  return IssueDraw(initiator.prim_type, initiator.num_indices, is_indexed ? &index_buffer : nullptr,
                   xenos::IsMajorModeExplicit(initiator.major_mode, initiator.prim_type));
}

system::GpuDrawInfo CommandProcessor::DescribeDraw(pm4::Opcode opcode, uint32_t address,
                                                   bool drawn) {
  // `registers` points into the live register file and is not a copy, so later packets change what
  // it shows. An observer that wants to keep the values must copy them during its call.
  system::GpuDrawInfo draw{.packet_address = address,
                           .opcode = static_cast<uint32_t>(opcode),
                           .registers = register_file_.values.data(),
                           .register_count = RegisterFile::kRegisterCount,
                           .bin_mask = bin_mask_,
                           .bin_select = bin_select_,
                           .drawn_by_backend = drawn};
  // With host rendering off, nothing else analyses the shaders.
  if (Shader* shader = active_vertex_shader_) {
    // Comes before the reads below, which take the constant map and the export mask from the
    // shader. Both shaders share one text buffer.
    shader->AnalyzeUcode(analysis_text_);
    draw.vertex_shader_hash = shader->ucode_data_hash();
    draw.vertex_constants = &shader->constant_register_map();
    draw.vertex_memexport_mask = shader->memexport_data_written();
  }
  if (Shader* shader = active_pixel_shader_) {
    shader->AnalyzeUcode(analysis_text_);
    draw.pixel_shader_hash = shader->ucode_data_hash();
    draw.pixel_constants = &shader->constant_register_map();
    draw.pixel_memexport_mask = shader->memexport_data_written();
  }
  return draw;
}

void CommandProcessor::ExecutePacketType3_YU_SWAP(RingReader& payload) {
  const uint32_t front_buffer_address = payload.Read();
  const uint32_t width = payload.Read();
  const uint32_t height = payload.Read();
  // The payload is read in full first; the gate then comes before the swap reaches the backend.
  PassSignalGate();
  // Taken once per swap, so that a flag changed meanwhile cannot give the backend two answers
  // within one frame.
  swap_post_effect_ = ConfiguredSwapPostEffect();
  IssueSwap(front_buffer_address, width, height);
  // Counted after IssueSwap has returned, so the first swap reports 1 and the observer is told of
  // it only when the backend is done with the call.
  const uint64_t executed = ++executed_swap_count_;
  if (const auto observer = swap_observer_.Get()) observer(executed);
}

}  // namespace qor::graphics
