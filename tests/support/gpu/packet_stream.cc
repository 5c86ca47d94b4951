/*
 * Encodes commands for the guest GPU as words in host order, appended to one list that StoreTo
 * swaps to big-endian. Most builders come down to Command, a type 3 header with its payload, or
 * Registers, a type 0 header with its values. They return the stream so that calls can be chained,
 * and the packets stand in the order of the calls.
 */
#include "tests/support/gpu/packet_stream.h"

#include <array>
#include <utility>

#include "qor/base/byte_order.h"

namespace test {

using namespace qor::graphics;

void PacketStream::StoreTo(void* destination) const {
  qor::memory::copy_and_swap_32_unaligned(destination, words_.data(), words_.size());
}

PacketStream& PacketStream::Raw(const Words& words) {
  words_.insert(words_.end(), words.begin(), words.end());
  return *this;
}

PacketStream& PacketStream::Command(Opcode opcode, const Words& payload) {
  // Reading the predicate flag also clears it, so it marks one command. Raw and Registers leave it
  // pending for the next command after them.
  words_.push_back(
      pm4::MakeType3Header(opcode, payload.size(), std::exchange(predicate_next_, false)));
  return Raw(payload);
}

PacketStream& PacketStream::Predicated() {
  predicate_next_ = true;
  return *this;
}

// The values go to consecutive registers: three values from register `first` fill it and the next
// two, and take four words with the header.
PacketStream& PacketStream::Registers(uint32_t first, const Words& values) {
  words_.push_back(pm4::MakeType0Header(first, values.size()));
  return Raw(values);
}

PacketStream& PacketStream::SetConstant(pm4::ConstantBank bank, uint32_t offset,
                                        const Words& values) {
  // The bank and the offset share the first word, so the payload is one word longer than the
  // values.
  Words payload{pm4::MakeConstantWord(bank, offset)};
  payload.insert(payload.end(), values.begin(), values.end());
  return Command(Opcode::SET_CONSTANT, payload);
}

PacketStream& PacketStream::LoadShader(ShaderType type, uint32_t address, uint32_t word_count) {
  // The type is put into the low bits of the address word, which the address must leave clear.
  return Command(Opcode::IM_LOAD, {address | static_cast<uint32_t>(type), word_count});
}

PacketStream& PacketStream::LoadShaderImmediate(ShaderType type,
                                                std::span<const uint32_t> microcode) {
  // The microcode travels inside the packet, after its type and its length in words, so no guest
  // memory has to hold it.
  Words payload{static_cast<uint32_t>(type), static_cast<uint32_t>(microcode.size())};
  payload.insert(payload.end(), microcode.begin(), microcode.end());
  return Command(Opcode::IM_LOAD_IMMEDIATE, payload);
}

PacketStream& PacketStream::Draw(PrimitiveType type, uint32_t vertex_count) {
  // With automatic indexes the GPU counts the vertices itself, and no index buffer is read.
  return Command(Opcode::DRAW_INDX_2,
                 {pm4::MakeDrawInitiator(type, xenos::SourceSelect::kAutoIndex, vertex_count)});
}

PacketStream& PacketStream::DrawIndexed(PrimitiveType type, uint32_t index_count, uint32_t address,
                                        xenos::IndexFormat format) {
  // The swap has to match the width of an index. Bytes 12 34 become 0x1234 when swapped in 16
  // bits; a swap in 32 bits would also exchange neighbouring indexes.
  const reg::VGT_DMA_SIZE size{.num_indices = index_count,
                               .swap_mode = format == xenos::IndexFormat::kInt16
                                                ? xenos::Endian::kSwapBytesIn16
                                                : xenos::Endian::kSwapBytesIn32};
  // The count is given twice, here and in the size record, and both must agree.
  const uint32_t initiator =
      pm4::MakeDrawInitiator(type, xenos::SourceSelect::kDMA, index_count, format);
  return Command(Opcode::DRAW_INDX, {0, initiator, address, ToWord(size)});
}

PacketStream& PacketStream::IndirectBuffer(uint32_t address, uint32_t word_count) {
  return Command(Opcode::INDIRECT_BUFFER, {address, word_count});
}

PacketStream& PacketStream::MemWrite(uint32_t address, uint32_t value) {
  return Command(Opcode::MEM_WRITE, {address, value});
}

PacketStream& PacketStream::WaitForMemory(uint32_t address, uint32_t value) {
  const uint32_t poll = pm4::MakePollWord(xenos::CompareFunction::kEqual, pm4::kPollMemory);
  // The last word is the mask of the comparison: with all bits set, the whole value in memory must
  // equal `value` before the stream goes on.
  return Command(Opcode::WAIT_REG_MEM, {poll, address, value, UINT32_MAX});
}

PacketStream& PacketStream::OcclusionEvent(uint32_t record_address) {
  // The event packet carries no address, so the register has to be set before it.
  return Register(regno::RB_SAMPLE_COUNT_ADDR, record_address)
      .Command(Opcode::EVENT_WRITE_ZPD, {0});
}

PacketStream& PacketStream::Present(const xenos::yu_gpu_texture_fetch_t& front_buffer,
                                    uint32_t width, uint32_t height) {
  // Sized beforehand, because the packets are written through a bare pointer that cannot grow the
  // vector.
  Words packets(pm4::kPresentWords);
  pm4::MakePresentPackets(ToWords(front_buffer).data(),
                          front_buffer.base_page() << xenos::kTexturePageSizeLog2, width, height,
                          packets.data());
  return Raw(packets);
}

}  // namespace test
