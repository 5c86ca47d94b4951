#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "qor/graphics/guest/fetch_constants.h"
#include "qor/graphics/guest/packets.h"
#include "qor/graphics/guest/registers.h"

namespace test {

// Builds a command buffer of the guest GPU. Addresses are physical.
//
//   PacketStream().Set(reg::RB_SURFACE_INFO{.surface_pitch = 320}).Draw(kTriangleList, 3)
class PacketStream {
 public:
  using Opcode = qor::graphics::pm4::Opcode;
  using PrimitiveType = qor::graphics::xenos::PrimitiveType;
  using ShaderType = qor::graphics::xenos::ShaderType;
  using Words = std::vector<uint32_t>;

  // In host byte order.
  const Words& words() const { return words_; }
  uint32_t size() const { return static_cast<uint32_t>(words_.size()); }
  // Writes the words big-endian, as they stand in guest memory.
  void StoreTo(void* destination) const;

  PacketStream& Raw(const Words& words);
  PacketStream& Command(Opcode opcode, const Words& payload);
  // Sets the predicate bit of the next command.
  PacketStream& Predicated();

  PacketStream& Registers(uint32_t first, const Words& values);
  PacketStream& Register(uint32_t index, uint32_t value) { return Registers(index, {value}); }
  // A register's record, a fetch constant, a float or an array of floats.
  template <typename Record>
  PacketStream& Set(uint32_t first, const Record& record) {
    const auto words = qor::graphics::ToWords(record);
    return Registers(first, {words.begin(), words.end()});
  }
  template <typename Record>
  PacketStream& Set(const Record& record) {
    return Set(Record::register_index, record);
  }
  PacketStream& SetConstant(qor::graphics::pm4::ConstantBank bank, uint32_t offset,
                            const Words& values);

  PacketStream& LoadShader(ShaderType type, uint32_t address, uint32_t word_count);
  PacketStream& LoadShaderImmediate(ShaderType type, std::span<const uint32_t> microcode);
  PacketStream& Draw(PrimitiveType type, uint32_t vertex_count);
  // The indexes are big-endian.
  PacketStream& DrawIndexed(PrimitiveType type, uint32_t index_count, uint32_t address,
                            qor::graphics::xenos::IndexFormat format);

  PacketStream& IndirectBuffer(uint32_t address, uint32_t word_count);
  PacketStream& MemWrite(uint32_t address, uint32_t value);
  PacketStream& WaitForMemory(uint32_t address, uint32_t value);
  PacketStream& Interrupt() { return Command(Opcode::INTERRUPT, {0}); }
  // Begins a query, or ends it when the record holds an end marker.
  PacketStream& OcclusionEvent(uint32_t record_address);
  PacketStream& Present(const qor::graphics::xenos::yu_gpu_texture_fetch_t& front_buffer,
                        uint32_t width, uint32_t height);

 private:
  Words words_;
  bool predicate_next_ = false;
};

}  // namespace test
