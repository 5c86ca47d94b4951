// Register reads and writes, by packets and by the guest itself. Guest threads reach the control
// registers while the processor runs, so those are accessed atomically.

#include "qor/graphics/command/command_processor.h"

namespace qor::graphics {
namespace {

// Registers from 0 up to the first context register; the scratch registers are picked out of these
// in WriteRegister.
constexpr regno::Range kControlRegisters{0, regno::kFirstContextRegister};
constexpr regno::Range kScratchRegisters{regno::SCRATCH_REG0, kScratchRegisterCount};

bool IsGammaRampData(uint32_t index) {
  return index == regno::GAMMA_RAMP_TABLE_DATA || index == regno::GAMMA_RAMP_PWL_DATA;
}

}  // namespace

// The write pointer and the blank count live in members of their own, not in the register file. An
// index past the file reads as 0.
uint32_t CommandProcessor::ReadRegister(uint32_t index) {
  if (index == regno::CP_RB_WPTR) return write_position_;
  if (index == regno::VBLANK_COUNT) return vertical_blank_count_;
  if (index >= RegisterFile::kRegisterCount) return 0;
  return std::atomic_ref(register_file_[index]).load(std::memory_order_acquire);
}

// Entry point for the guest's own stores. Control registers change at once, so the guest can read
// its value straight back; other writes are handed over through CallInThread to take effect there.
void CommandProcessor::WriteWindowRegister(uint32_t index, uint32_t value) {
  if (index == regno::CP_RB_WPTR) {
    UpdateWritePointer(value);
  } else if (kControlRegisters.Contains(index)) {
    WriteControlRegister(index, value);
    // The value is stored here, but the backend's notification is handed over, unlike in
    // WriteRegister, which calls it directly.
    if (IsGammaRampData(index)) CallInThread([this, index] { NotifyGammaRampWritten(index); });
  } else {
    CallInThread([this, index, value] { WriteGuestRegister(index, value); });
  }
}

// The index must exist, as nothing is checked here. Indices taken from packet payloads go through
// WriteGuestRegister or CountExistingRegisters first.
void CommandProcessor::WriteRegister(uint32_t index, uint32_t value) {
  if (!kControlRegisters.Contains(index)) [[likely]] {
    register_file_[index] = value;
  } else if (kScratchRegisters.Contains(index)) {
    WriteScratchRegister(index, value);
  } else {
    WriteControlRegister(index, value);
    if (IsGammaRampData(index)) NotifyGammaRampWritten(index);
  }
}

void CommandProcessor::WriteRegistersFromMem(uint32_t first, const uint32_t* words,
                                             uint32_t count) {
  // Goes through WriteRegister one by one, so a range that touches control or scratch registers
  // keeps their side effects.
  for (uint32_t i = 0; i < count; ++i) WriteRegister(first + i, ByteSwap(words[i]));
}

void CommandProcessor::WriteRegisterRangeFromRing(RingReader& ring, uint32_t first,
                                                  uint32_t count) {
  // The outer Take consumes all `count` words even if fewer registers exist, so the ring continues
  // in the right place; the inner one keeps just the values that have a register.
  RingReader values = ring.Take(count).Take(CountExistingRegisters(first, count));
  while (values.remaining() != 0) {
    // A run ends where the buffer wraps: ten values with four words left before the end arrive as
    // four, then six.
    const std::span<const uint32_t> run = values.ReadRun(values.remaining());
    WriteRegistersFromMem(first, run.data(), run.size());
    first += run.size();
  }
}

void CommandProcessor::WriteGuestRegister(uint32_t index, uint32_t value) {
  if (CountExistingRegisters(index, 1) != 0) WriteRegister(index, value);
}

void CommandProcessor::WriteControlRegister(uint32_t index, uint32_t value) {
  switch (index) {
    case regno::CP_RB_RPTR:
      // Writes to the read pointer are dropped, so the register keeps its value.
      return;
    case regno::COHER_STATUS_PM4:
      // Marks the request as pending until a poll of this register calls MakeCoherent, which
      // clears the bit.
      value |= kCoherencyPending;
      break;
    case regno::GAMMA_RAMP_INDEX:
      gamma_ramps_.SetIndex(value);
      break;
    case regno::GAMMA_RAMP_TABLE_DATA:
      gamma_ramps_.WriteTable(value);
      break;
    case regno::GAMMA_RAMP_PWL_DATA:
      gamma_ramps_.WritePwl(value);
      break;
  }
  StoreControlRegister(index, value);
}

void CommandProcessor::WriteScratchRegister(uint32_t index, uint32_t value) {
  // Passed even if the mask below suppresses the copy to memory, since the guest can also read the
  // register itself.
  PassSignalGate();
  StoreControlRegister(index, value);
  const uint32_t n = index - kScratchRegisters.first;
  // Bit n of the mask enables the copy of scratch register n. With mask 0b101, register 2 is
  // copied to the base address + 8, and register 1 is not copied.
  if ((ReadRegister(regno::SCRATCH_UMSK) >> n) & 1) {
    StoreGuestWord(ReadRegister(regno::SCRATCH_ADDR) + 4 * n, value);
  }
}

void CommandProcessor::StoreControlRegister(uint32_t index, uint32_t value) {
  // The release store pairs with the acquire load in ReadRegister: a thread that sees the value
  // also sees what was written before it.
  std::atomic_ref(register_file_[index]).store(value, std::memory_order_release);
}

void CommandProcessor::NotifyGammaRampWritten(uint32_t index) {
  if (index == regno::GAMMA_RAMP_TABLE_DATA) {
    OnGammaRamp256EntryTableValueWritten();
  } else {
    OnGammaRampPWLValueWritten();
  }
}

// The write watches keep the backend's copies of guest memory current, so nothing is left to do.
void CommandProcessor::MakeCoherent() {
  // Clears one bit atomically, so the other bits of a simultaneous write survive.
  std::atomic_ref(register_file_[regno::COHER_STATUS_PM4]).fetch_and(~kCoherencyPending);
}

uint32_t CommandProcessor::CountExistingRegisters(uint32_t first, uint32_t count) {
  // The min keeps the subtraction from wrapping when `first` lies past the end; the room is then
  // 0.
  const uint32_t room =
      RegisterFile::kRegisterCount - std::min(first, RegisterFile::kRegisterCount);
  if (count <= room) [[likely]]
    return count;
  // Names the first missing register. With two registers left and a count of five, the result is 2
  // and the warning shows the index just past the last one.
  WarnOfBadPacket("there is no register", first + room);
  return room;
}

void CommandProcessor::ExecuteRegisterRun(pm4::Header header, RingReader& payload) {
  // A run either fills consecutive registers or sends every value to the same one, in order, as a
  // data port such as the gamma table needs.
  if (!header.writes_one_register()) {
    ExecuteSetConstants(header.base_register(), payload);
    return;
  }
  while (payload.remaining() != 0) WriteGuestRegister(header.base_register(), payload.Read());
}

void CommandProcessor::ExecuteSetConstants(uint32_t first, RingReader& values) {
  WriteRegisterRangeFromRing(values, first, values.remaining());
}

void CommandProcessor::ExecuteLoadConstants(RingReader& payload) {
  const uint32_t address = pm4::PhysicalWordAddress(payload.Read());
  const uint32_t first = pm4::ConstantWordRegister(payload.Read());
  // Cut down before the translation, so memory is checked only for the words that will be copied.
  const uint32_t count = CountExistingRegisters(first, pm4::LoadConstantCount(payload.Read()));
  if (const uint32_t* words = TranslateWords(address, count)) {
    WriteRegistersFromMem(first, words, count);
  }
}

void CommandProcessor::ExecuteReadModifyWrite(RingReader& payload) {
  const uint32_t index = payload.Read();
  const uint32_t and_mask = payload.Read();
  const uint32_t or_mask = payload.Read();
  // A register holding 0xF0 with the masks 0xC0 and 0x01 becomes 0xC1. A missing register reads as
  // 0, and the write is then dropped with a warning.
  WriteGuestRegister(index, (ReadRegister(index) & and_mask) | or_mask);
}

}  // namespace qor::graphics
