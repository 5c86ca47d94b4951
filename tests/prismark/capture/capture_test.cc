// From a hooked call to the command that the renderer gets.
#include <gmock/gmock.h>

#include "prismark/capture/command_capture.h"
#include "tests/support/direct3d/fake_device.h"
#include "tests/support/gpu/refusing_graphics.h"
#include "tests/support/log_capture.h"
#include "varnok/guest/prismark_engine/profile.h"

namespace prismark {
namespace {

using qor::graphics::xenos::IndexFormat;
using qor::graphics::xenos::ShaderType;
using test::PacketStream;
using testing::ElementsAre;

constexpr auto kTriangles = qor::graphics::xenos::PrimitiveType::kTriangleList;
constexpr uint32_t kData = 0x41000000;

// Calls made on the fake device run through the hooks into capture_, which puts commands on
// queue_. The queue is started without a thread, so a command has been applied to registers_ and
// stored in commands_ by the time the hooked call returns, and the tests look at both without
// waiting. The capture takes the device's profile and the queue, so it is declared after them.
class CaptureTest : public testing::Test {
 protected:
  CaptureTest() {
    queue_.Start(/*threaded=*/false, [this](Command& command) {
      ApplyRecord(command.register_writes, registers_);
      commands_.push_back(command);
    });
    tracker_ = StartHooks(game_.profile(), {.renderer = &capture_});
  }

  void Draw(PacketStream packets = {}) {
    game_.Call(Call::kDrawVertices, {}, packets.Draw(kTriangles, 3));
  }
  // The surface's object lies at its own number times 0x100.
  void Bind(uint32_t slot, uint32_t surface) {
    // Slots 0 to 3 are the colour targets and slot 4 is the depth buffer. Surface 0 gives a null
    // pointer, which unbinds the slot.
    game_.StoreField(0x30A0 + 4 * slot, surface * 0x100);
  }
  template <typename Payload>
  const Payload& Last() {
    return std::get<Payload>(commands_.at(commands_.size() - 1).payload);
  }

  test::FakeDevice game_;
  CommandQueue queue_;
  CommandCapture capture_{
      game_.profile(), queue_, {.queries = true, .physical_memory = game_.base() + 0xA0000000}};
  StateTracker* tracker_;
  qor::graphics::RegisterFile registers_;
  std::vector<Command> commands_;
};

TEST_F(CaptureTest, SendsOnlyTheStateThatHasChangedAndIsMarked) {
  game_.StoreField(0x2880, 1280);
  // The constants' fields start at 0x780, four bytes each, and run on into the block at 0x1780.
  // This one is number 1024 + 1023 = 2047, or 0x7FF, hence register 0x47FF.
  game_.StoreField(0x1780 + 4 * 1023, 5);
  Draw();
  EXPECT_EQ(registers_[0x2000], 1280u);
  EXPECT_EQ(registers_[0x47FF], 5u);
  Draw();
  EXPECT_THAT(commands_.back().register_writes, testing::IsEmpty());

  // The top bit of this mask marks the group that holds constants 0 to 15. So 15 arrives as 7
  // while 16, one past the group, stays 0. The packet's own 9 for constant 1 does not survive
  // either: the register holds the device's 0.
  game_.StoreField(0, 0x80000000);
  for (const uint32_t constant : {15, 16}) game_.StoreField(0x780 + 4 * constant, 7);
  game_.StoreField(0x2920, 3);
  Draw(PacketStream().Register(0x4001, 9).Register(0x2180, 4).Register(0x7000, 1));
  EXPECT_THAT(std::span(&registers_[0x400F], 2), ElementsAre(7, 0));
  EXPECT_EQ(registers_[0x4001], 0u);
  EXPECT_EQ(registers_[0x2180], 4u);
}

TEST_F(CaptureTest, AFetchConstantFromAPacketHoldsUntilItsSlotIsSentAgain) {
  game_.StoreField(0x480 + 24, 1);
  // Bit 30 marks fetch slot 1, whose first word lies 24 bytes, or 6 registers, into the bank:
  // 0x4806. In the first draw the packet's 2 wins over the device's 1. Without the mark the 2
  // stays, and marking the slot again sends the 1.
  game_.StoreField(28, 1 << 30);
  Draw(PacketStream().Register(0x4806, 2));
  EXPECT_EQ(registers_[0x4806], 2u);
  game_.StoreField(28, 0);
  Draw();
  EXPECT_EQ(registers_[0x4806], 2u);
  game_.StoreField(28, 1 << 30);
  Draw();
  EXPECT_EQ(registers_[0x4806], 1u);
}

TEST_F(CaptureTest, KeepsWhatACallWroteBeforeItsSegmentWasKicked) {
  const uint32_t microcode[] = {1, 2, 3};
  const auto load = PacketStream().LoadShaderImmediate(ShaderType::kVertex, microcode);
  game_.Call(Call::kDrawVertices, {}, [&] {
    game_.Write(PacketStream(load).Register(0x2181, 6));
    game_.Call(Call::kKickSegment, {}, [&] {
      game_.Call(Call::kNewSegment, {}, [&] { game_.MoveTo(0xA0010000); });
      game_.Write(PacketStream().Register(0x2182, 1));
      // The kicked segment is overwritten while the draw call is still running. The register write
      // and the microcode can therefore come only from what was read before the kick. Register
      // 0x2182, written inside the kick, must not count as the draw's.
      std::fill_n(game_.base() + game_.kSegment, 64, 0xFF);
    });
    game_.Write(PacketStream().Draw(kTriangles, 3));
  });
  const GuestProgram* const program = Last<DrawCommand>().vertex_program;
  EXPECT_THAT(std::span(&registers_[0x2181], 2), ElementsAre(6, 0));
  Draw(load);
  // The same microcode loaded from another place gives the same program object. Its words keep the
  // guest's byte order, so 1 reads as 1 << 24 on the host.
  EXPECT_EQ(Last<DrawCommand>().vertex_program, program);
  EXPECT_THAT(program->words, ElementsAre(1 << 24, 2 << 24, 3 << 24));
}

TEST_F(CaptureTest, ADrawWithoutAPacketLeavesOnlyItsRegisters) {
  game_.Call(Call::kDrawVertices, {}, PacketStream().Register(0x2181, 6));
  EXPECT_TRUE(commands_.empty());
  // A present nested in another ends one frame, not two. The 6 that had no draw to travel with
  // reaches the registers with these commands.
  game_.Call(Call::kPresent, {},
             [&] { game_.Call(Call::kPresent, {}, PacketStream().Interrupt()); });
  EXPECT_EQ(registers_[0x2181], 6u);
  EXPECT_EQ(Last<FrameEndCommand>().frame, 1u);
  EXPECT_EQ(Last<FrameEndCommand>().captured, 2u);
}

TEST_F(CaptureTest, InlineDataIsCopiedOnceTheGameHasFilledAndCommittedIt) {
  uint32_t end = 0;
  const auto begin = [&](uint32_t indexes) {
    game_.Call(Call::kBeginVertices, {}, [&] {
      game_.Write(PacketStream().Registers(0x48BE, {0x3000 | 3, 8}));
      const uint32_t committed = game_.next_packet();
      game_.Write(PacketStream().DrawIndexed(kTriangles, 2, indexes, IndexFormat::kInt16));
      end = game_.next_packet();
      game_.StoreField(0x3484, end - 4);
      // The write pointer goes back to before the draw packet, so the draw is written but not yet
      // committed. The game fills in vertices and indexes first and then moves the pointer to
      // `end`; the next hooked call finds the finished draw.
      game_.MoveTo(committed);
    });
  };
  begin(0x4000);
  EXPECT_TRUE(commands_.empty());
  game_.Store(0xA0003000, {1, 2});
  game_.Store(0xA0004000, {3});
  game_.MoveTo(end);
  // Two 16-bit indexes at 0x1FFFFFFE would run past the end of physical memory at 0x20000000. That
  // draw later comes with one copy, its vertices, instead of two.
  begin(0x1FFFFFFE);
  EXPECT_EQ(Last<DrawCommand>().call, Call::kEndVertices);
  EXPECT_EQ(Last<DrawCommand>().copies[1].offset, 8u);
  EXPECT_THAT(commands_[0].copied_bytes, ElementsAre(0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3));

  game_.MoveTo(end);
  begin(0x4000);
  EXPECT_EQ(Last<DrawCommand>().copy_count, 1u);
  const test::LogCapture log;
  // The third draw is never committed, so this call drops it and the count of commands stays at 2.
  game_.Call(Call::kSetViewport);
  EXPECT_EQ(commands_.size(), 2u);
  EXPECT_TRUE(log.Has("dropped (D77)"));
}

TEST_F(CaptureTest, ARecordedBufferDrawsWhenItRunsEvenAcrossAKick) {
  game_.MoveTo(0xA0005000);
  // This bit puts the device into recording, in which draws go into a buffer and send no command.
  game_.StoreField(0x2ABC, 0x80000000);
  Bind(0, 1);
  Draw(PacketStream().Register(0x4000, 1));
  Draw(PacketStream().Register(0x4000, 2));
  EXPECT_TRUE(commands_.empty());
  const auto run = PacketStream().IndirectBuffer(0x5000, (game_.next_packet() - 0xA0005000) / 4);
  game_.StoreField(0x2ABC, 0);
  game_.MoveTo(game_.kSegment);

  // The first run happens with surface 2 bound and draws to it, although the buffer was recorded
  // with surface 1. With nothing bound, the second run falls back to the recorded surface at
  // 0x100. Two runs of two draws make four commands.
  Bind(0, 2);
  game_.Call(Call::kRunCommandBuffer, {}, run);
  EXPECT_EQ(Last<DrawCommand>().surfaces.color[0].address, 0x200u);
  Bind(0, 0);
  game_.Call(Call::kRunCommandBuffer, {}, [&] {
    game_.Write(run);
    game_.Call(Call::kKickSegment, {}, [&] { game_.MoveTo(0xA0010000); });
  });
  ASSERT_EQ(commands_.size(), 4u);
  EXPECT_EQ(Last<DrawCommand>().surfaces.color[0].address, 0x100u);
  EXPECT_THAT(commands_[2].register_writes, ElementsAre(0x2000001, 0x4000, 1));
  EXPECT_EQ(tracker_->replay_stats().unmatched, 0u);
}

TEST_F(CaptureTest, AClearNamesOnlyItsSurfacesAndComesBeforeTheCallAroundIt) {
  for (uint32_t slot = 0; slot < 5; ++slot) Bind(slot, slot + 1);
  // Two rectangles of four words each. Tiling takes the largest extents, 9000 by 64, and cuts the
  // width to 8192; the -5 of the second must not pass for a huge height. The clear uses the first
  // rectangle. Its flags 0x22 choose colour target 1 and stencil, and 0x107 is cut to its low
  // byte, 7.
  game_.Store(kData, {0, 0, 9000, 64, 0, 0, 16, static_cast<uint32_t>(-5)});
  game_.Call(Call::kBeginTiling, {0, 2, kData}, [&] {
    game_.Call(Call::kClearF, {0x22, kData, 0, 0, 0x107});
  });
  const auto& clear = std::get<ClearCommand>(commands_.at(0).payload);
  EXPECT_EQ(clear.surfaces.color[0].address + clear.surfaces.color[1].address, 0x200u);
  EXPECT_TRUE(clear.surfaces.depth.depth && clear.clears_stencil && !clear.clears_depth &&
              !clear.color);
  EXPECT_EQ(clear.stencil, 7);
  EXPECT_EQ(clear.rect.value().bottom, 64);
  EXPECT_EQ(Last<BeginTilingCommand>().width, 8192u);
  EXPECT_EQ(Last<BeginTilingCommand>().height, 64u);
}

TEST_F(CaptureTest, AResolveThatTheGameReadsBackIsZeroed) {
  const auto resolve = [&](uint32_t caller, uint32_t address) {
    game_.Store(kData + 28, {2 << 22, address | 6, 63 << 13 | 63, 0, 0, 1 << 9});
    // A big-endian 0xFF has its set byte at offset 3, which is the byte returned. Zeroing needs
    // both the scene copy's caller and a destination inside memory: 64x64 texels of four bytes at
    // 0x1FFFF000 would run past the end, so nothing is written there.
    game_.Store(0xA0000000 + address, {0xFF});
    game_.context().lr = caller;
    game_.Call(Call::kResolve, {4, 0, kData, 0, 0, 5},
               PacketStream().Register(0x231B, 9).Register(0x231B, 0));
    return game_.base()[0xA0000003 + address];
  };
  Bind(4, 1);
  EXPECT_EQ(resolve(0x82586838, 0x8000), 0xFF);
  EXPECT_FALSE(Last<ResolveCommand>().scene_copy);
  EXPECT_EQ(resolve(0x82586834, 0x1FFFF000), 0xFF);
  EXPECT_EQ(resolve(0x82586834, 0x8000), 0);
  const ResolveCommand& command = Last<ResolveCommand>();
  EXPECT_TRUE(command.scene_copy && command.source.depth);
  EXPECT_EQ(command.slice, 5u);
  EXPECT_EQ(command.copy_dest_info, 9u);
}

TEST_F(CaptureTest, AQueryNeedsItsSampleAddress) {
  game_.Call(Call::kSetViewport);
  game_.Call(Call::kQueryIssue, {2});
  EXPECT_TRUE(commands_.empty());
  // Both the predicated packet and the plain one write register 0x2325. The predicated value,
  // 0x60, is the sample address, not the 0x50 that follows it.
  game_.Call(Call::kQueryIssue, {1},
             PacketStream().Raw({0xC0012D01, 0x40325, 0x60}).Register(0x2325, 0x50));
  EXPECT_TRUE(Last<QueryCommand>().ends);
  EXPECT_EQ(Last<QueryCommand>().sample_address, 0x60u);
}

TEST_F(CaptureTest, APresentWaitsForTheSwapAfterTheLastOrForTheLastIssued) {
  struct Swaps final : test::RefusingGraphics {
    bool GetSwapCounts(uint64_t& issued_count, uint64_t& executed) const override {
      issued_count = issued;
      executed = 0;
      return true;
    }
    uint64_t issued = 0;
  } swaps;
  CommandCapture capture(game_.profile(), queue_, {.swap_source = &swaps, .swaps_issued = 2});
  StartHooks(game_.profile(), {.renderer = &capture});
  const auto present = [&](uint64_t issued) {
    swaps.issued = issued;
    game_.Call(Call::kPresent, {}, PacketStream().Interrupt());
    // The frame's end follows it.
    return std::get<PresentCommand>(commands_.at(commands_.size() - 2).payload).swap_number;
  };
  // The number is the larger of the last one plus 1 and the count issued. Starting from 2: max(3,
  // 2) = 3, then max(4, 6) = 6, then max(7, 3) = 7.
  EXPECT_EQ(present(2), 3u);
  EXPECT_EQ(present(6), 6u);
  EXPECT_EQ(present(3), 7u);
  // Takes the local capture out of the hooks before it goes out of scope.
  StartHooks(game_.profile(), {});
}

TEST(RegisterRecord, RunsOfValuesShareAnEntryAndShadowsStayBigEndian) {
  RegisterRecord record;
  for (const uint32_t index : {10, 11, 12, 20}) record.Value(index, index + 1);
  const uint32_t shadow = 0x78563412;
  record.Shadow(21, std::span(&shadow, 1));
  record.Value(22, 5);
  // An entry starts with its kind in the top byte and its count below, then the first register.
  // Thus 0x2000003, 10 covers registers 10 to 12. A gap in the numbers or a change of kind starts
  // a new entry, which is why 22 does not join 20. Shadow words are kept as they are and swapped
  // when applied.
  EXPECT_THAT(record.words(), ElementsAre(0x2000003, 10, 11, 12, 13, 0x2000001, 20, 21, 0x1000001,
                                          21, shadow, 0x2000001, 22, 5));
  qor::graphics::RegisterFile registers;
  ApplyRecord(record.words(), registers);
  EXPECT_THAT(std::span(&registers[10], 3), ElementsAre(11, 12, 13));
  EXPECT_THAT(std::span(&registers[20], 3), ElementsAre(21, 0x12345678, 5));
}

TEST(DeviceLayout, NamesAllThatItLacks) {
  const test::LogCapture log;
  DeviceLayout layout = varnok::PrismarkProfile().device_layout;
  layout.fetch_dirty_slot0_bit = 63;
  EXPECT_TRUE(DeviceLayoutComplete(layout, "renderer"));
  EXPECT_FALSE(log.Has("lacks"));
  // The 32 fetch slots run downwards from slot 0's bit, so it must be 31 or higher to leave room
  // for the last one; 30 is reported like an unknown offset.
  layout.fetch_dirty_slot0_bit = 30;
  layout.command_buffer_write = kUnknownOffset;
  EXPECT_FALSE(DeviceLayoutComplete(layout, "renderer"));
  EXPECT_TRUE(
      log.Has("[prismark] renderer: the profile's device layout lacks command_buffer_write, "
              "fetch_dirty_slot0_bit; off"));
}

}  // namespace
}  // namespace prismark
