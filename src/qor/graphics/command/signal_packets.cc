// The packets whose effect the guest can observe, each behind the signal gate, and those that wait
// for the guest.

#include "qor/graphics/command/command_processor.h"
#include "qor/graphics/command/graphics_system.h"
#include "qor/graphics/flags/flags.h"
#include "qor/memory/memory.h"

namespace qor::graphics {
namespace {

// The guest's stores to memory announce themselves to nobody, so a wait polls, ever more slowly.
constexpr std::chrono::microseconds kFirstPollInterval{20};
// The waits are 20, 40, 80, 160, 320, 640 and then 1000 microseconds each.
constexpr std::chrono::microseconds kLongestPollInterval{1000};

bool Compare(xenos::CompareFunction function, uint32_t value, uint32_t reference) {
  using enum xenos::CompareFunction;
  // The outcome is a single bit and the function a set of accepted ones. For value 3 and reference
  // 5 the outcome is kLess, which passes if the function includes that bit; function 0 never
  // passes.
  const auto outcome = value < reference ? kLess : value == reference ? kEqual : kGreater;
  return (static_cast<uint32_t>(function) & static_cast<uint32_t>(outcome)) != 0;
}

}  // namespace

CommandProcessor::Poll CommandProcessor::Poll::Read(RingReader& payload) {
  // Braced initializers are evaluated from left to right, so the fields must stay in the order of
  // the packet's words.
  return {.control = payload.Read(),
          .location = payload.Read(),
          .reference = payload.Read(),
          .mask = payload.Read()};
}

// Must come before the effect that the guest could notice, not after it. Without a gate the packet
// goes straight on.
void CommandProcessor::PassSignalGate() {
  if (const auto gate = signal_gate_.Get()) gate();
}

std::atomic_ref<uint32_t> CommandProcessor::GuestWord(uint32_t address) const {
  return std::atomic_ref(*memory_->TranslatePhysical<uint32_t>(pm4::PhysicalWordAddress(address)));
}

void CommandProcessor::StoreGuestWord(uint32_t address, uint32_t value) {
  // Guest memory is big-endian, hence the swap. The release order lets a guest thread that sees
  // this word also see the stores before it.
  GuestWord(address).store(ByteSwap(value), std::memory_order_release);
}

void CommandProcessor::WriteEventInitiator(uint32_t word) {
  WriteRegister(regno::VGT_EVENT_INITIATOR, FromWord<reg::VGT_EVENT_INITIATOR>(word).event_type);
}

bool CommandProcessor::Holds(const Poll& poll) {
  const bool polls_memory = (poll.control & pm4::kPollMemory) != 0;
  // Polling this register is what completes a coherency request; otherwise the pending bit would
  // stay set and the wait would not end.
  if (!polls_memory && poll.location == regno::COHER_STATUS_PM4) MakeCoherent();
  const uint32_t value =
      polls_memory ? ByteSwap(GuestWord(poll.location).load()) : ReadRegister(poll.location);
  // The mask applies to the value alone. With mask 0xFF, the value 0x1203 equals the reference 3,
  // while a reference of 0x1203 could never match.
  return Compare(static_cast<xenos::CompareFunction>(poll.control & pm4::kPollFunctionMask),
                 value & poll.mask, poll.reference);
}

void CommandProcessor::ExecuteWait(RingReader& payload) {
  const Poll poll = Poll::Read(payload);
  // A condition that already holds skips the preparation and the sleep.
  if (Holds(poll)) return;
  PrepareForWait();
  std::chrono::microseconds interval = kFirstPollInterval;
  do {
    SleepAndRunCalls(interval);
    // An abandoned run ends the wait without its condition. ReturnFromWait still follows, and
    // ExecuteBuffer then stops before the next packet.
    interval = std::min(2 * interval, kLongestPollInterval);
  } while (!IsRunAbandoned() && !Holds(poll));
  ReturnFromWait();
}

void CommandProcessor::ExecuteConditionalWrite(RingReader& payload) {
  const Poll poll = Poll::Read(payload);
  const uint32_t location = payload.Read();
  const uint32_t value = payload.Read();
  // All six words are read by now, but if the condition fails neither the gate nor the target is
  // touched.
  if (!Holds(poll)) return;
  if (poll.control & pm4::kCondWriteMemory) {
    PassSignalGate();
    StoreGuestWord(location, value);
  } else {
    WriteGuestRegister(location, value);
  }
}

void CommandProcessor::ExecuteMemoryWrite(RingReader& payload) {
  uint32_t address = pm4::PhysicalWordAddress(payload.Read());
  // The whole range is checked before the first store, so a bad packet writes nothing instead of a
  // part.
  if (!TranslateWords(address, payload.remaining())) return;
  // Passed once for the whole packet, ahead of its first word.
  PassSignalGate();
  for (; payload.remaining() != 0; address += 4) StoreGuestWord(address, payload.Read());
}

void CommandProcessor::ExecuteRegisterToMemory(RingReader& payload) {
  const uint32_t index = payload.Read();
  const uint32_t address = payload.Read();
  PassSignalGate();
  StoreGuestWord(address, ReadRegister(index));
}

void CommandProcessor::ExecuteEventWithValue(RingReader& payload) {
  PassSignalGate();
  // The event precedes the store, so a guest that sees the value finds the event already written.
  WriteEventInitiator(payload.Read());
  const uint32_t address = payload.Read();
  StoreGuestWord(address, payload.Read());
}

void CommandProcessor::ExecuteInterrupt() {
  PassSignalGate();
  // The guest's routine runs on this thread, so later packets wait until it returns.
  graphics_system_->DispatchInterrupt(InterruptSource::kCommandStream);
}

bool CommandProcessor::ExecutePacketType3_EVENT_WRITE_ZPD(RingReader& payload, uint32_t header,
                                                          uint32_t word_count) {
  WriteEventInitiator(payload.Read());
  const uint32_t address = register_file_[regno::RB_SAMPLE_COUNT_ADDR];
  xenos::SampleCounts* counts = TranslateSampleCounts(address);
  // An address outside memory skips the answer, but the buffer goes on.
  if (!counts) return true;

  const auto resolver = occlusion_query_resolver_.Get();
  uint64_t samples = 0;
  // The resolver is asked last, and only for counts with an end marker and while the flag is on.
  // If it declines, the fake count answers instead.
  if (resolver && FLAGS_occlusion_query_enable.Get() && counts->HasEndMarker() &&
      resolver(address, &samples)) {
    counts->Answer(samples);
  } else {
    AnswerWithFakeSampleCount(*counts);
  }
  return true;
}

xenos::SampleCounts* CommandProcessor::TranslateSampleCounts(uint32_t guest_address) const {
  const uint32_t address = pm4::PhysicalWordAddress(guest_address);
  // Checks the full size of the structure, so one that starts just below the end of memory is
  // refused too.
  if (!xenos::IsInPhysicalMemory(address, sizeof(xenos::SampleCounts))) return nullptr;
  return memory_->TranslatePhysical<xenos::SampleCounts>(address);
}

void CommandProcessor::AnswerWithFakeSampleCount(xenos::SampleCounts& counts) {
  const int32_t fake_count = FLAGS_query_occlusion_fake_sample_count.Get();
  // A negative flag leaves the counts untouched. With 1000, counts that have the end marker get
  // 1000 and others get 0.
  if (fake_count >= 0) counts.Answer(counts.HasEndMarker() ? fake_count : 0);
}

}  // namespace qor::graphics
