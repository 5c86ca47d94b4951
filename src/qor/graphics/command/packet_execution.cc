// Splits command buffers into packets and hands each to its handler.

#include "qor/graphics/command/command_processor.h"
#include "qor/logging/log.h"
#include "qor/memory/memory.h"

namespace qor::graphics {
namespace {

using pm4::Opcode;

// A guest that has gone wrong can send bad packets without end.
constexpr uint32_t kMaxBadPacketWarnings = 64;

// The words that a command's handler reads without asking.
constexpr uint32_t RequiredPayloadWords(Opcode opcode) {
  // ExecutePacket compares this with the payload's length before it calls a handler, as RingReader
  // checks its bounds only by assertion. A handler that starts to read more words unconditionally
  // needs its number raised here.
  switch (opcode) {
    case Opcode::COND_WRITE:
      // Four words for the poll, then the location and the value.
      return 6;
    case Opcode::WAIT_REG_MEM:
      return 4;
    case Opcode::REG_RMW:
    case Opcode::LOAD_ALU_CONSTANT:
    case Opcode::EVENT_WRITE_SHD:
    case Opcode::YU_SWAP:
      return 3;
    case Opcode::DRAW_INDX:
    case Opcode::IM_LOAD:
    case Opcode::IM_LOAD_IMMEDIATE:
    case Opcode::INDIRECT_BUFFER:
    case Opcode::INDIRECT_BUFFER_PFD:
    case Opcode::REG_TO_MEM:
    case Opcode::SET_BIN_MASK:
    case Opcode::SET_BIN_SELECT:
      return 2;
    default:
      // Enough for handlers that read one word and then loop over what remains, such as MEM_WRITE.
      return 1;
  }
}

// Two statements, because the operands of | may be evaluated in either order. The words 1 and 2
// give 0x100000002.
uint64_t ReadHighAndLow(RingReader& payload) {
  const uint64_t high = payload.Read();
  return (high << 32) | payload.Read();
}

}  // namespace

// Runs packets until the buffer is used up or a flow value ends it. Depth 0 is the outermost
// buffer; ExecuteIndirectBuffer calls back in here with depth + 1.
CommandProcessor::Flow CommandProcessor::ExecuteBuffer(RingReader buffer, uint32_t depth) {
  while (buffer.remaining() != 0) {
    // Checked before each packet, so an abandoned run ends at a packet boundary at whatever depth
    // it has reached.
    if (IsRunAbandoned()) return Flow::kReturnToRing;
    const Flow flow = ExecutePacket(buffer, depth);
    // Damage stays within this buffer: the caller gets kContinue and goes on after its call
    // packet.
    if (flow == Flow::kStopBuffer) break;
    // Each nested level passes this on, so all of them unwind. At depth 0 the loop simply goes on
    // with the next packet.
    if (flow == Flow::kReturnToRing && depth != 0) return flow;
  }
  return Flow::kContinue;
}

CommandProcessor::Flow CommandProcessor::ExecutePacket(RingReader& buffer, uint32_t depth) {
  // Taken before the header is read, so that warnings name the packet's first word.
  const uint32_t address = buffer.guest_address();
  const pm4::Header header{buffer.Read()};
  // The header is already consumed, so this compares the payload alone. With a wrong length the
  // next packet cannot be found, so the rest of the buffer is given up.
  if (header.payload_words() > buffer.remaining()) {
    WarnOfBadPacket("a packet overruns its buffer at", address);
    return Flow::kStopBuffer;
  }
  // Moves `buffer` to the next packet at once. Handlers may therefore leave words unread, and
  // skipped packets need no further work.
  RingReader payload = buffer.Take(header.payload_words());
  switch (header.type()) {
    case pm4::PacketType::kRegisterRun:
      ExecuteRegisterRun(header, payload);
      break;
    case pm4::PacketType::kRegisterPair:
      WriteRegister(header.first_register(), payload.Read());
      WriteRegister(header.second_register(), payload.Read());
      break;
    case pm4::PacketType::kFiller:
      break;
    case pm4::PacketType::kCommand:
      // A predicated command runs only if the mask and the selection share a bit: mask 0b0110 with
      // selection 0b0001 skips it, with 0b0010 it runs.
      if (header.predicated() && (bin_mask_ & bin_select_) == 0) break;
      // A short command is skipped with a warning, but the buffer goes on, since its length was
      // still plausible.
      if (payload.remaining() >= RequiredPayloadWords(header.opcode())) {
        return ExecuteCommand(header, address, payload, depth);
      }
      WarnOfBadPacket("a command lacks part of its payload at", address);
      break;
  }
  return Flow::kContinue;
}

CommandProcessor::Flow CommandProcessor::ExecuteCommand(pm4::Header header, uint32_t address,
                                                        RingReader& payload, uint32_t depth) {
  switch (header.opcode()) {
    case Opcode::INDIRECT_BUFFER:
    case Opcode::INDIRECT_BUFFER_PFD:
      return ExecuteIndirectBuffer(payload, depth);
    case Opcode::SET_BIN_MASK:
      bin_mask_ = ReadHighAndLow(payload);
      break;
    case Opcode::SET_BIN_SELECT:
      bin_select_ = ReadHighAndLow(payload);
      break;

    case Opcode::SET_CONSTANT:
      // The payload goes by reference, so the handler counts only the values left after this first
      // word.
      ExecuteSetConstants(pm4::ConstantWordRegister(payload.Read()), payload);
      break;
    case Opcode::SET_CONSTANT2:
    case Opcode::SET_SHADER_CONSTANTS:
      ExecuteSetConstants(pm4::SetConstant2Register(payload.Read()), payload);
      break;
    case Opcode::LOAD_ALU_CONSTANT:
      ExecuteLoadConstants(payload);
      break;
    case Opcode::REG_RMW:
      ExecuteReadModifyWrite(payload);
      break;

    case Opcode::IM_LOAD:
      ExecuteShaderLoad(payload);
      break;
    case Opcode::IM_LOAD_IMMEDIATE:
      ExecuteImmediateShaderLoad(payload);
      break;
    case Opcode::DRAW_INDX:
    case Opcode::DRAW_INDX_2:
      ExecuteDraw(header.opcode(), address, payload);
      break;
    case Opcode::YU_SWAP:
      ExecutePacketType3_YU_SWAP(payload);
      break;

    case Opcode::WAIT_REG_MEM:
      ExecuteWait(payload);
      break;
    case Opcode::COND_WRITE:
      ExecuteConditionalWrite(payload);
      break;
    case Opcode::MEM_WRITE:
      ExecuteMemoryWrite(payload);
      break;
    case Opcode::REG_TO_MEM:
      ExecuteRegisterToMemory(payload);
      break;
    case Opcode::INTERRUPT:
      ExecuteInterrupt();
      break;
    case Opcode::EVENT_WRITE:
      // The gate comes before the write, as the event may be visible to the guest.
      PassSignalGate();
      WriteEventInitiator(payload.Read());
      break;
    case Opcode::EVENT_WRITE_SHD:
      ExecuteEventWithValue(payload);
      break;
    case Opcode::EVENT_WRITE_ZPD:
      PassSignalGate();
      // Nothing has been read yet, so the count covers the whole payload.
      return ExecutePacketType3_EVENT_WRITE_ZPD(payload, header.word, payload.remaining())
                 ? Flow::kContinue
                 : Flow::kStopBuffer;

    // Packets run one after another here, and no state is cached apart from the registers.
    case Opcode::NOP:
    case Opcode::ME_INIT:
    case Opcode::WAIT_FOR_IDLE:
    case Opcode::INVALIDATE_STATE:
      break;
    default:
      SkipUnknownOpcode(header.opcode(), address);
      break;
  }
  return Flow::kContinue;
}

CommandProcessor::Flow CommandProcessor::ExecuteIndirectBuffer(RingReader& payload,
                                                               uint32_t depth) {
  const uint32_t address = pm4::PhysicalWordAddress(payload.Read());
  const uint32_t count = pm4::IndirectBufferWords(payload.Read());
  // Depths up to the limit itself may run; a call made from a buffer at the limit is refused.
  if (depth == pm4::kMaxIndirectBufferDepth) {
    // Skipping only this call would let a buffer that calls itself several times run for ages.
    WarnOfBadPacket("indirect buffers nest too deeply at", address);
    return Flow::kReturnToRing;
  }
  const uint32_t* words = TranslateWords(address, count);
  // TranslateWords has already warned, so only this call is skipped.
  if (!words) return Flow::kContinue;
  // The span covers exactly the called buffer, so this reader starts at word 0 and never wraps
  // into other memory.
  return ExecuteBuffer(RingReader({words, count}, address, 0, count), depth + 1);
}

void CommandProcessor::SkipUnknownOpcode(Opcode opcode, uint32_t address) {
  const auto number = static_cast<uint32_t>(opcode);
  // One report for each opcode, so a guest that keeps using one does not flood the log. The
  // payload was already taken in ExecutePacket.
  if (reported_opcodes_[number]) return;
  reported_opcodes_[number] = true;
  QOR_GPU_LOG_WARN("Skipping packets of the unknown opcode {:02X}, first at {:08X}", number,
                   address);
}

// Gives a host pointer to the guest's words, still big-endian, or null after a warning. Callers
// must check for null before reading.
const uint32_t* CommandProcessor::TranslateWords(uint32_t physical_address, uint32_t count) {
  // The size is computed in 64 bits: 0x40000000 words are 0x100000000 bytes, which 32 bits would
  // turn into 0 and let through.
  if (!xenos::IsInPhysicalMemory(physical_address, uint64_t{count} * sizeof(uint32_t))) {
    WarnOfBadPacket("a range passes the end of memory from", physical_address);
    return nullptr;
  }
  return memory_->TranslatePhysical<const uint32_t>(physical_address);
}

void CommandProcessor::WarnOfBadPacket(std::string_view what, uint32_t value) {
  // The count stops at the limit, so the 64th warning is the last and says so.
  if (bad_packet_count_ == kMaxBadPacketWarnings) return;
  ++bad_packet_count_;
  QOR_GPU_LOG_WARN("Bad command buffer: {} {:08X}{}", what, value,
                   bad_packet_count_ == kMaxBadPacketWarnings ? "; no more are reported" : "");
}

}  // namespace qor::graphics
