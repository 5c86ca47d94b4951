/*
 * Feeds command packets to the graphics processor through a guest ring and checks the registers,
 * memory and draw calls that result. Streams are built in host code, stored in guest memory or run
 * straight from the ring, and a recording backend turns each draw it gets into a text that
 * TakeCalls hands over. The same streams also check the renderer's packet scan and the draw
 * observer against the processor. Later tests cover bins, conditional writes, waits, malformed
 * packets and random ones.
 */
#include <xxhash.h>

#include <map>
#include <random>

#include "prismark/capture/tracker/packet_scan.h"
#include "tests/qor/graphics/command/recording_backend.h"
#include "tests/support/log_capture.h"
#include "tests/support/wait.h"

namespace qor::graphics {
namespace {

using pm4::Opcode;
using testing::ElementsAre;
using testing::IsEmpty;
using xenos::PrimitiveType;
using xenos::ShaderType;
using Packets = GpuTest;

// Filler, and register writes by types 0 and 1 and by the constant packets into each bank. The
// words are spelled out, so that the builder's constants cannot hide a wrong number.
test::PacketStream RegisterWrites() {
  // The top two bits of a header give its type, and the count field holds one less than the number
  // of words. 0x00012000 thus writes two registers from 0x2000; 0x0001A100 has bit 15 set and
  // writes both words to 0x2100, where 22 remains. The zero word must pass as filler: taken as a
  // write to register 0, it would store the word after it there. In the 0x2D packets the upper
  // half of the first word picks the bank and the lower half the offset, so 0x10006 lands at
  // 0x4806.
  return test::PacketStream()
      .Raw({0, 0x80000000})
      .Raw({0x00012000, 11, 12})
      .Raw({0x0001A100, 21, 22})
      .Raw({0x40000000 | 0x11 << 11 | 0x10, 31, 32})
      .Raw({0xC0022D00, 0x00004, 41, 42})
      .Raw({0xC0012D00, 0x10006, 43})
      .Raw({0xC0012D00, 0x20001, 44})
      .Raw({0xC0012D00, 0x30001, 45})
      .Raw({0xC0012D00, 0x40180, 46})
      .Raw({0xC0012D00, 0x70020, 47})
      .Raw({0xC0015500, 0x2380, 51})
      .Raw({0xC0015600, 0x4400, 61});
}

TEST_F(Packets, EveryKindOfRegisterWriteLands) {
  PacketStream().Raw({71, 72}).StoreTo(At(kData));
  PacketStream().Raw({0x00002200, 81}).StoreTo(At(kBuffer));
  // The load drops the top address bits and puts 71 and 72 at 0x4010. The buffer's two words set
  // 0x2200. The packet with 0x3 and 0x100 masks and then sets bits: 0x2000 held 11, and 11 & 3 |
  // 0x100 is 0x103. The next packet is skipped with its payload, so 99 must not appear. Of 0xFFD6
  // only the low six bits, 0x16, are kept. The first draw has six 32-bit indices, hence 24 bytes,
  // and the second leaves its own initiator, 0x30086, in 0x21FC.
  ring_->Run(RegisterWrites()
                 .Raw({0xC0022F00, 0xA0000000 | kData, 0x00010, 2})
                 .Raw({0xC0013F00, kBuffer, 2})
                 .Raw({0xC0022100, 0x2000, 0x3, 0x100})
                 .Raw({0xC0011000, 0x00002000, 99})
                 .Raw({0xC0004600, 0xFFD6})
                 .Raw({0xC0032200, 0, 0x00060804, 0x3002, 0x80000006})
                 .Raw({0xC0003600, 0x00030086}));

  std::map<uint32_t, uint32_t> written;
  for (uint32_t i = 0; i < RegisterFile::kRegisterCount; ++i) {
    if (processor().registers()[i] != 0) written[i] = processor().registers()[i];
  }
  // The read pointer moves with the ring itself and says nothing about the packets.
  written.erase(regno::CP_RB_RPTR);
  const std::map<uint32_t, uint32_t> expected{
      {0x10, 31},        {0x11, 32},   {0x20, 47},     {0x2000, 0x103},  {0x2001, 12},
      {0x2100, 22},      {0x2180, 46}, {0x21F9, 0x16}, {0x21FA, 0x3002}, {0x21FB, 0x80000006},
      {0x21FC, 0x30086}, {0x2200, 81}, {0x2380, 51},   {0x4004, 41},     {0x4005, 42},
      {0x4010, 71},      {0x4011, 72}, {0x4400, 61},   {0x4806, 43},     {0x4901, 44},
      {0x4909, 45}};
  EXPECT_EQ(written, expected);
  EXPECT_THAT(processor().TakeCalls(), ElementsAre("draw 4 x6 from 3000+24", "draw 6 x3"));
}

// The renderer reads the same packets without running them: both must find the same registers.
TEST_F(Packets, RegistersAgreeWithTheRenderersScan) {
  constexpr uint32_t kStream = 0x30000;
  const PacketStream microcode = PacketStream().Raw({0x00000001, 0x00002000, 0, 7, 8, 9});
  microcode.StoreTo(At(kData + 64));
  PacketStream().Raw({71, 72, 73}).StoreTo(At(kData));
  PacketStream().Raw({0x00002200, 81}).Draw(PrimitiveType::kPointList, 2).StoreTo(At(kBuffer));
  const PacketStream stream = RegisterWrites()
                                  .Raw({0xC0012D01, 0x00030, 48})
                                  .Raw({0xC0022F00, 0xA0000000 | kData, 0x10010, 3})
                                  .Raw({0xC0012700, kData + 64, 6})
                                  .Raw({0xC0072B00, 1, 6})
                                  .Raw(microcode.words())
                                  .Raw({0xC0013F00, kBuffer, 4})
                                  .Raw({0xC0032200, 0, 0x00060804, 0x3002, 0x80000006})
                                  .Raw({0xC0003600, 0x00030086});
  stream.StoreTo(At(kStream));
  std::vector<system::GpuDrawInfo> draws;
  graphics_.SetDrawObserver(
      [](void* user, const system::GpuDrawInfo& draw) {
        static_cast<decltype(draws)*>(user)->push_back(draw);
      },
      &draws);
  ring_->Run(stream);

  prismark::PacketScan scan;
  const uint32_t start = 0xA0000000 | kStream;
  prismark::ScanPackets(machine_.memory().virtual_membase(), {start, start + 4 * stream.size()},
                        scan, {.copy_microcode = true});
  ASSERT_TRUE(scan.complete);
  std::map<uint32_t, uint32_t> scanned;
  for (const auto* list : {&scan.writes, &scan.predicated_writes, &scan.loaded_constants}) {
    // A later write to the same register replaces the earlier one, as it does in the processor:
    // 0x2100 ends as 22.
    for (const prismark::RegisterWrite& write : *list) scanned[write.index] = write.value;
  }
  std::map<uint32_t, uint32_t> written;
  for (const auto& [index, value] : scanned) written[index] = processor().registers()[index];
  EXPECT_EQ(written, scanned);
  // Fourteen registers come from the shared stream, one from the predicated write, three from the
  // loaded constants, one from the buffer and three from the draws. Without this count, a scan
  // that missed writes would still agree with the processor.
  EXPECT_EQ(scanned.size(), 22u);

  ASSERT_EQ(scan.shader_loads.size(), 2u);
  // One draw is inside the indirect buffer and two follow it, all after both shader loads, so they
  // share one pair of hashes.
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(scan.draws, 3);
  const auto hash_of = [&](const prismark::ShaderLoad& load) {
    return XXH3_64bits(scan.microcode.data() + *load.copy, 4 * load.word_count);
  };
  for (const system::GpuDrawInfo& draw : draws) {
    EXPECT_EQ(draw.vertex_shader_hash, hash_of(scan.shader_loads[0]));
    EXPECT_EQ(draw.pixel_shader_hash, hash_of(scan.shader_loads[1]));
  }
}

TEST_F(Packets, ObserverSeesEachDrawWhateverTheBackendDoes) {
  // Control flow that ends at once, told apart by words that never run.
  const PacketStream vertex = PacketStream().Raw({0x00000001, 0x00002000, 0, 1, 2, 3});
  const PacketStream pixel = PacketStream().Raw({0x00000001, 0x00002000, 0, 4, 5, 6});
  vertex.StoreTo(At(kData));
  pixel.StoreTo(At(kData + 64));
  std::vector<system::GpuDrawInfo> draws;
  graphics_.SetDrawObserver(
      [](void* user, const system::GpuDrawInfo& draw) {
        // The upper half of the initiator is the index count, so the registers handed over must
        // already be those of this draw.
        EXPECT_EQ(draw.registers[regno::VGT_DRAW_INITIATOR] >> 16, 3u);
        static_cast<decltype(draws)*>(user)->push_back(draw);
      },
      &draws);

  // Fifteen words in a ring of sixteen: the end of the ring cuts each place once.
  ResetRing(6);
  for (uint32_t round = 0; round < 16; ++round) {
    const bool host_rendering = round % 2 == 0;
    graphics_.SetHostRendering(host_rendering);
    // The draw follows 3 words of shader load, 9 of immediate load and 1 of filler. A round writes
    // 15 words in all, so each starts one place earlier in the ring, and 16 rounds use each start
    // once.
    const uint32_t draw_position = (ring_->write_position() + 13) % 16;
    ring_->Run(PacketStream()
                   .LoadShader(ShaderType::kVertex, kData, 6)
                   .LoadShaderImmediate(ShaderType::kPixel, pixel.words())
                   .Raw({0})
                   .Draw(PrimitiveType::kTriangleList, 3));
    ASSERT_EQ(draws.size(), round + 1);
    const system::GpuDrawInfo& draw = draws.back();
    EXPECT_EQ(draw.packet_address, test::GuestRing::kAddress + 4 * draw_position);
    EXPECT_EQ(draw.vertex_shader_hash, XXH3_64bits(At(kData), 24));
    // The pixel shader was loaded from the ring, at times split by its end; the copy in memory
    // serves only to give the hash it must have.
    EXPECT_EQ(draw.pixel_shader_hash, XXH3_64bits(At(kData + 64), 24));
    EXPECT_TRUE(draw.vertex_constants && draw.pixel_constants);
    EXPECT_EQ(draw.drawn_by_backend, host_rendering);
    EXPECT_EQ(processor().TakeCalls().size(), host_rendering ? 1u : 0u);
  }

  graphics_.SetDrawObserver(nullptr, nullptr);
  ring_->Run(PacketStream().Draw(PrimitiveType::kTriangleList, 3));
  EXPECT_EQ(draws.size(), 16u);
}

TEST_F(Packets, ReplayedBufferRunsThePacketsOfTheSelectedBin) {
  PacketStream inner;
  // The first draw belongs to the low half of the bin mask and the second to the high half. The
  // third is not predicated and runs whichever bin is selected, and the outer buffer's own draw
  // shows that the stream goes on after the nested one.
  inner.Command(Opcode::SET_BIN_MASK, {0, 1}).Predicated().Draw(PrimitiveType::kPointList, 1);
  inner.Command(Opcode::SET_BIN_MASK, {1, 0}).Predicated().Draw(PrimitiveType::kPointList, 2);
  inner.Draw(PrimitiveType::kPointList, 3).StoreTo(At(kData));
  PacketStream outer;
  outer.Command(Opcode::INDIRECT_BUFFER_PFD, {kData, inner.size()});
  outer.Draw(PrimitiveType::kPointList, 4).StoreTo(At(kBuffer));

  // No bin has been selected yet, and both predicated draws run. The later runs select one half
  // each and leave the ring's own packet unpredicated, since the mask left by the run before would
  // otherwise skip it.
  ring_->Run(PacketStream().Predicated().IndirectBuffer(kBuffer, outer.size()));
  EXPECT_THAT(processor().TakeCalls(),
              ElementsAre("draw 1 x1", "draw 1 x2", "draw 1 x3", "draw 1 x4"));
  ring_->Run(
      PacketStream().Command(Opcode::SET_BIN_SELECT, {0, 1}).IndirectBuffer(kBuffer, outer.size()));
  EXPECT_THAT(processor().TakeCalls(), ElementsAre("draw 1 x1", "draw 1 x3", "draw 1 x4"));
  ring_->Run(
      PacketStream().Command(Opcode::SET_BIN_SELECT, {1, 0}).IndirectBuffer(kBuffer, outer.size()));
  EXPECT_THAT(processor().TakeCalls(), ElementsAre("draw 1 x2", "draw 1 x3", "draw 1 x4"));
}

TEST_F(Packets, ConditionalWriteComparesTheMaskedValue) {
  // Whether never, less, equal ... always hold of 4, 5 and 6 against 5.
  const std::string_view truth[] = {"000", "100", "010", "110", "001", "101", "011", "111"};
  for (uint32_t function = 0; function < 8; ++function) {
    PacketStream stream;
    for (uint32_t i = 0; i < 3; ++i) {
      // Clearing the target first keeps a result of the previous function from passing for this
      // one. The register gets 0xF4, 0xF5 and 0xF6, which the mask 0xF turns into 4, 5 and 6.
      stream.MemWrite(kData + 4 * i, 0).Register(0x2100, 0xF0 + 4 + i);
      stream.Command(Opcode::COND_WRITE,
                     {function | pm4::kCondWriteMemory, 0x2100, 5, 0xF, kData + 4 * i, 1});
    }
    ring_->Run(stream);
    EXPECT_EQ(fmt::format("{}{}{}", Word(kData), Word(kData + 4), Word(kData + 8)),
              truth[function]);
  }
  // The other direction polls memory and writes a register. It needs the 1 that the last function,
  // always, left at kData.
  ring_->Run(
      PacketStream().Command(Opcode::COND_WRITE, {2 | pm4::kPollMemory, kData, 1, 1, 0x2101, 77}));
  EXPECT_EQ(test::ReadGpuRegister(0x2101), 77u);
}

TEST_F(Packets, WaitsHoldTheStreamUntilTheGuestActs) {
  const uint32_t equal = pm4::MakePollWord(xenos::CompareFunction::kEqual);
  // Reaching the step is not enough: the pause gives a wait that fails to hold the time to let the
  // next marker through.
  const auto stays_at = [&](uint32_t step) {
    if (!test::WaitUntil([&] { return Word(kData) >= step; })) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return Word(kData) == step;
  };
  // Submitted without waiting for the end, because the stream cannot finish until the test
  // supplies the values below. The status register reads as pending after the write of 0, and the
  // first wait has to pass without help from the test.
  ring_->Submit(
      PacketStream()
          .Register(regno::COHER_STATUS_PM4, 0)
          .Command(Opcode::REG_TO_MEM, {regno::COHER_STATUS_PM4, kData + 8})
          .Command(Opcode::WAIT_REG_MEM, {equal, regno::COHER_STATUS_PM4, 0, kCoherencyPending})
          .MemWrite(kData, 1)
          .WaitForMemory(kData + 4, 9)
          .MemWrite(kData, 2)
          .Command(Opcode::WAIT_REG_MEM, {equal, 0x2100, 7, UINT32_MAX})
          .MemWrite(kData, 3));
  EXPECT_TRUE(stays_at(1));
  EXPECT_EQ(Word(kData + 8), kCoherencyPending);
  SetWord(kData + 4, 9);
  EXPECT_TRUE(stays_at(2));
  test::WriteGpuRegister(0x2100, 7);
  EXPECT_TRUE(stays_at(3));
}

TEST_F(Packets, BadOnesAreReportedAndTheNextBufferRuns) {
  PacketStream recursive;
  // An indirect buffer packet takes three words, so a hundred of them fill the 300 words that each
  // one calls again.
  for (int i = 0; i < 100; ++i) recursive.IndirectBuffer(kBuffer, 300);
  recursive.StoreTo(At(kBuffer));
  // The addresses near 0x1FFFFFFC start inside the 512 MB of memory and run over its end.
  // 0x00052000 promises six values and brings one. The unknown opcode comes twice but may be
  // reported only once.
  const std::pair<PacketStream, const char*> cases[] = {
      {PacketStream().Raw({0x00052000, 1}), "overruns its buffer"},
      {PacketStream().Command(Opcode::YU_SWAP, {1, 2}), "lacks part of its payload"},
      {PacketStream().Command(Opcode::DRAW_INDX_2, {0x30004}), "lacks its index buffer"},
      {PacketStream().Register(0x7FFF, 1), "no register 00007FFF"},
      {PacketStream().Registers(0x5002, {1, 2}), "no register 00005003"},
      {PacketStream().IndirectBuffer(kBuffer, 300), "nest too deeply"},
      {PacketStream().IndirectBuffer(0x1FFFFFFC, 2), "end of memory"},
      {PacketStream().LoadShader(ShaderType::kPixel, 0x1FFFFFF8, 3), "end of memory"},
      {PacketStream().LoadShader(ShaderType{2}, kData, 3), "no known type"},
      {PacketStream().Command(Opcode::LOAD_ALU_CONSTANT, {0x1FFFFFFC, 0, 2}), "end of memory"},
      {PacketStream().Command(Opcode::MEM_WRITE, {0x1FFFFFFC, 1, 2}), "end of memory"},
      {PacketStream().DrawIndexed(PrimitiveType::kLineList, 4, 0x1FFFFFFC, {}), "end of memory"},
      {PacketStream().Command(Opcode{1}, {0}).Command(Opcode{1}, {0}), "unknown opcode 01"},
  };
  uint32_t mark = 0;
  for (const auto& [stream, warning] : cases) {
    test::LogCapture log;
    ring_->Run(stream);
    // The mark goes in by a separate submission, so it shows that the processor gave up the bad
    // stream and not its work.
    ring_->Run(PacketStream().MemWrite(kData, ++mark));
    EXPECT_EQ(log.Count(warning), 1) << warning;
    EXPECT_EQ(Word(kData), mark);
  }
  EXPECT_THAT(processor().TakeCalls(), IsEmpty());
  // Of the pair written from 0x5002, the first was valid and stays, although the second has no
  // register.
  EXPECT_EQ(test::ReadGpuRegister(0x5002), 1u);
}

TEST_F(Packets, RandomStreamsLeaveTheProcessorWorking) {
  graphics_.SetDrawObserver([](void*, const system::GpuDrawInfo&) {}, nullptr);
  // The fixed seed makes each run use the same streams, so a failure can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    PacketStream stream;
    while (stream.size() < 2000) {
      const auto opcode = static_cast<Opcode>(random() % pm4::kOpcodeCount);
      // It would rightly wait for ever.
      if (opcode == Opcode::WAIT_REG_MEM) continue;
      PacketStream::Words payload(1 + random() % 12);
      // The random shift spreads the words over all magnitudes, so that small counts and register
      // numbers turn up as well as wild ones.
      for (uint32_t& word : payload) word = random() >> (random() % 32);
      stream.Command(opcode, payload);
    }
    // Three loose words end the stream, where they may form a header whose payload is cut off.
    ring_->Run(stream.Raw({uint32_t(random()), uint32_t(random()), uint32_t(random())}));
  }
  ring_->Run(PacketStream().MemWrite(kData, 5));
  EXPECT_EQ(Word(kData), 5u);
}

}  // namespace
}  // namespace qor::graphics
