/*
 * Checks how packet words are turned into register writes, shader loads, constant loads and lists
 * of indirect buffers, and how ranges of recorded draws are remembered. The words of a scan are
 * stored big-endian so that they end exactly where guest memory ends, and a packet that claims
 * more than it has must mark the scan incomplete instead of being read further. Tables of
 * hand-made packets fix the results, and random ones stress the bounds.
 */
#include "prismark/capture/tracker/packet_scan.h"

#include <gmock/gmock.h>

#include <random>

#include "prismark/capture/tracker/recorded_draws.h"
#include "tests/support/direct3d/fake_device.h"

namespace prismark {
namespace {

using testing::ElementsAre;
using Words = std::vector<uint32_t>;
using Writes = std::vector<RegisterWrite>;

class PacketScanTest : public testing::Test {
 protected:
  // The words lie at the very end of physical memory.
  PacketScan Scan(const Words& words, const ScanOptions& options = {}) {
    const AddressRange range{static_cast<uint32_t>(0xC0000000 - 4 * words.size()), 0xC0000000};
    test::PacketStream().Raw(words).StoreTo(guest_.base() + range.start);
    PacketScan scan;
    ScanPackets(guest_.base(), range, scan, options);
    return scan;
  }

  test::FakeDevice guest_;
};

TEST_F(PacketScanTest, FindsTheWritesOfEachKindOfPacket) {
  // The top two bits of a header give its type. In types 0 and 3, bits 16 and up hold the number
  // of words that follow, minus one: 0x00012000 writes two registers from 0x2000, and bit 15 sends
  // both values to the same one. A cut-off packet reports none of its writes, and a run that
  // leaves the skipped constants is reported whole.
  const struct {
    const char* what;
    Words words;
    Writes writes;
    bool skip_constants = false;
    bool complete = true;
  } kCases[] = {
      {"padding and filler", {0, 0x80000000}, {}},
      {"run", {0x00012000, 7, 8}, {{0x2000, 7}, {0x2001, 8}}},
      {"one register", {0x0001A000, 7, 8}, {{0x2000, 7}, {0x2000, 8}}},
      {"pair", {0x40000000 | 6 << 11 | 5, 7, 8}, {{5, 7}, {6, 8}}},
      {"fetch bank", {0xC0012D00, 0x10003, 7}, {{0x4803, 7}}},
      {"unknown bank", {0xC0012D00, 0x70003, 7}, {{3, 7}}},
      {"by number", {0xC0015500, 0x2100, 7, 0xC0015600, 0x4000, 8}, {{0x2100, 7}, {0x4000, 8}}},
      {"automatic indexes", {0xC0032200, 0, 0x30084, 1, 2}, {{0x21FC, 0x30084}}},
      {"index buffer", {0xC0023601, 0x30004, 1, 2}, {{0x21FC, 0x30004}, {0x21FA, 1}, {0x21FB, 2}}},
      {"constants skipped", {0x000147F0, 1, 2, 0xC0012D00, 0x30000, 7}, {}, true},
      {"crossing out of them", {0x000147FF, 1, 2}, {{0x47FF, 1}, {0x4800, 2}}, true},
      {"other opcode", {0xC0011000, 0x2000, 7}, {}},
      {"too short", {0xC0002700, 0, 0xC0002B00, 0, 0xC0012F00, 0, 0, 0xC0003F00, 0}, {}},
      {"cut off", {0x2000, 7, 0x00012000, 8}, {{0x2000, 7}}, false, false},
      {"shader past the end", {0xC0012700, 0x1FFFFFFC, 2}, {}, false, false},
      {"constants past the end", {0xC0022F00, 0x1FFFFFFC, 0, 2}, {}, false, false},
      {"buffer past the end", {0xC0013F00, 0x1FFFFFFC, 2}, {}, false, false},
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.what);
    const PacketScan scan = Scan(each.words, {.skip_constants = each.skip_constants});
    EXPECT_EQ(scan.writes, each.writes);
    EXPECT_EQ(scan.complete, each.complete);
    EXPECT_TRUE(scan.shader_loads.empty() && scan.loaded_constants.empty());
  }
}

TEST_F(PacketScanTest, FollowsLoadsAndOneLevelOfBuffers) {
  guest_.Store(0xA0001000, {0xC0003600, 0x30084, 0xC0013F00, 0x2000, 2});
  guest_.Store(0xA0002000, {0x2000, 9});
  std::vector<AddressRange> draws;
  // The buffer at 0x1000 is followed, but the one it names at 0x2000 is only listed: its packet
  // would write 9 to register 0x2000, and no such write appears. The constant load reads those
  // same two words as plain values. The shader claims 99 words and gets the 1 that its packet
  // holds.
  const PacketScan scan = Scan(
      {0xC0013F00, 0x1000, 5, 0xC0022F00, 0x2000, 4, 2,  //
       0xC0012D01, 0x40325, 6, 0xC0022B00, 1, 99, 0x11223344},
      {.copy_microcode = true, .on_indirect_draw = [&](AddressRange at) { draws.push_back(at); }});
  EXPECT_THAT(draws, ElementsAre(AddressRange{0xA0001000, 0xA0001008}));
  EXPECT_THAT(scan.indirect_buffers,
              ElementsAre(AddressRange{0x1000, 0x1014}, AddressRange{0x2000, 0x2008}));
  EXPECT_EQ(scan.writes, (Writes{{0x21FC, 0x30084}}));
  EXPECT_EQ(scan.loaded_constants, (Writes{{0x4004, 0x2000}, {0x4005, 9}}));
  EXPECT_EQ(scan.predicated_writes, (Writes{{0x2325, 6}}));
  EXPECT_THAT(scan.shader_loads, ElementsAre(ShaderLoad{1, 0xBFFFFFFC, 0xBFFFFFF0, 1, true, 0}));
  EXPECT_THAT(scan.microcode, ElementsAre(0x44332211));
}

TEST_F(PacketScanTest, StaysInsideMemoryWhateverThePacketsSay) {
  constexpr uint32_t kOpcodes[] = {0x22, 0x27, 0x2B, 0x2D, 0x2F, 0x36, 0x3F, 0x55};
  std::mt19937 random(1);
  for (int round = 0; round < 2000; ++round) {
    const uint32_t count = random() % 4;
    Words words{0xC0000000 | count << 16 | kOpcodes[round % 8] << 8};
    for (uint32_t i = random() % 5; i > 0; --i) {
      words.push_back(random() % 2 ? 0x1FFFFFFF - random() % 64 : random() % 64);
    }
    const PacketScan scan = Scan(words, {.copy_microcode = true});
    // A header with this count needs count + 1 words after it, so count + 2 in total. With fewer,
    // the scan must report that it is incomplete.
    EXPECT_TRUE(words.size() > count + 1 || !scan.complete);
  }
}

TEST(RecordedDraws, ForgetWhatIsOverwrittenOrOld) {
  RecordedDraws draws;
  const auto note = [&](uint32_t start, uint32_t end) {
    draws.Note({start, end}, {.depth = {start}});
  };
  // The third range overlaps the first, which is forgotten entirely; ends are exclusive, so 180
  // belongs to nothing.
  note(100, 200);
  note(200, 300);
  note(150, 180);
  EXPECT_FALSE(draws.Find(100) || draws.Find(180) || draws.Find(300));
  EXPECT_EQ(draws.Find(299).value().depth.address, 200u);
  // Two ranges are held here, and kCapacity - 1 more make one too many. Just the oldest, 200 to
  // 300, has to go.
  for (uint32_t i = 1; i < RecordedDraws::kCapacity; ++i) note(1000 + i, 1001 + i);
  EXPECT_FALSE(draws.Find(200));
  EXPECT_TRUE(draws.Find(150));
}

}  // namespace
}  // namespace prismark
