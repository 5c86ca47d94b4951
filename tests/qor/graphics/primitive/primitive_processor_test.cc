/*
 * Runs guest draws through PrimitiveProcessor and checks that a host would draw the same
 * primitives. SetDraw writes the draw registers, Process turns them into a Result, HostIndexes
 * reads the index buffer this names, and Draw undoes the endian swap and the expansion as a vertex
 * shader would. Assemble then lists the vertices of each primitive, for the host's stream as for
 * the guest's, so the two can be compared whatever topology the host uses. Further tests look at
 * the cache, the limits of buffers and memory, tessellation and refused draws.
 */
#include "qor/graphics/primitive/primitive_processor.h"

#include <gmock/gmock.h>

#include <numeric>
#include <random>

#include "tests/support/gpu_core/guest_gpu.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_state.h"

namespace qor::graphics {
namespace {

using xenos::Endian;
using xenos::IndexFormat;
using xenos::PrimitiveType;
using enum xenos::PrimitiveType;
using BufferType = PrimitiveProcessor::ProcessedIndexBufferType;
using Result = PrimitiveProcessor::ProcessingResult;
using ShaderType = Shader::HostVertexShaderType;
using Indexes = std::vector<uint32_t>;

constexpr uint32_t kAddress = 0x100004;
// Guest indexes are cut to 16 or 24 bits, so this value can stand for a reset without ever being a
// vertex.
constexpr uint32_t kReset = UINT32_MAX;

class VectorPrimitives : public PrimitiveProcessor {
 public:
  VectorPrimitives(test::GuestGpu& gpu, SharedMemory& shared, bool full_32bit, bool all_topologies)
      : PrimitiveProcessor(gpu.regs, *gpu.memory, shared) {
    InitializeCommon(full_32bit, all_topologies, all_topologies, all_topologies, all_topologies,
                     all_topologies);
  }
  using PrimitiveProcessor::ClearPerFrameCache;

  std::vector<uint8_t> builtin;
  std::vector<std::vector<uint8_t>> converted;

 private:
  bool InitializeBuiltinIndexBuffer(size_t size, const std::function<void(void*)>& fill) override {
    builtin.resize(size);
    fill(builtin.data());
    return true;
  }
  void* RequestHostConvertedIndexBufferForCurrentFrame(IndexFormat format, uint32_t count, bool,
                                                       uint32_t, uint64_t& handle) override {
    handle = converted.size();
    // The handle is the position in converted. Growing the outer vector moves the inner ones
    // without moving their bytes, so pointers handed out earlier stay valid.
    return converted.emplace_back(count * xenos::GetIndexSize(format)).data();
  }
};

// The vertices of each primitive, one primitive after the other.
Indexes Assemble(PrimitiveType type, const Indexes& stream) {
  Indexes out;
  for (auto first = stream.begin(); first < stream.end();) {
    const Indexes v(first, std::find(first, stream.end(), kReset));
    // Steps over the run and the reset behind it. The last run has no reset, so the step is
    // limited to what is left, and first cannot pass the end.
    first += std::min<size_t>(v.size() + 1, stream.end() - first);
    for (size_t i = 0; i < v.size(); ++i) {
      Indexes primitive;
      if (type == kPointList) primitive = {v[i]};
      if ((type == kLineStrip || type == kLineLoop) && i >= 1) primitive = {v[i - 1], v[i]};
      if (type == kTriangleFan && i >= 2) primitive = {v[i - 1], v[i], v[0]};
      // Lists act only on the last vertex of a group, so an incomplete group at the end of a run
      // gives nothing. Strip triangles keep the stream order without flipping every second one,
      // which is fine as both sides are listed the same way.
      if ((type == kTriangleStrip && i >= 2) ||
          ((type == kTriangleList || type == kRectangleList) && i % 3 == 2)) {
        primitive = {v[i - 2], v[i - 1], v[i]};
      }
      if (type == kQuadList && i % 4 == 3) {
        // A quad is cut along the diagonal from its first to its third vertex: 0 1 2 3 becomes 0 1
        // 2 and 0 2 3.
        primitive = {v[i - 3], v[i - 2], v[i - 1], v[i - 3], v[i - 1], v[i]};
      }
      out.insert(out.end(), primitive.begin(), primitive.end());
    }
    // The edge back to the start. A loop of two vertices therefore gives the same line twice, once
    // in each direction.
    if (type == kLineLoop && v.size() >= 2) out.insert(out.end(), {v.back(), v[0]});
  }
  return out;
}

uint32_t ReadIndex(const uint8_t* indexes, IndexFormat format, uint32_t i) {
  return format == IndexFormat::kInt16 ? reinterpret_cast<const uint16_t*>(indexes)[i]
                                       : reinterpret_cast<const uint32_t*>(indexes)[i];
}

class PrimitiveTest : public testing::Test, protected test::GuestGpu {
 protected:
  // The count goes into both registers because the processor takes no more indexes than
  // VGT_DMA_SIZE allows. Without a format the draw is auto-indexed, and the DMA registers are set
  // all the same.
  void SetDraw(PrimitiveType type, uint32_t count, std::optional<IndexFormat> format = {},
               Endian endian = {}) {
    regs.Set(reg::VGT_DRAW_INITIATOR{
        .prim_type = type,
        .source_select = format ? xenos::SourceSelect::kDMA : xenos::SourceSelect::kAutoIndex,
        .index_size = format.value_or(IndexFormat::kInt16),
        .num_indices = count});
    regs[regno::VGT_DMA_BASE] = kAddress;
    regs.Set(reg::VGT_DMA_SIZE{.num_indices = count, .swap_mode = endian});
  }

  // What a host would read from the result's index buffer.
  Indexes HostIndexes(const VectorPrimitives& processor, const Result& result) const {
    Indexes stream;
    for (uint32_t i = 0; i < result.host_draw_vertex_count; ++i) {
      // For the built-in buffer the handle is a byte offset, while for converted ones it selects a
      // vector.
      const uint8_t* buffer = processor.builtin.data() + result.host_index_buffer_handle;
      if (result.index_buffer_type == BufferType::kGuestDMA) {
        buffer = &shared_.copy[result.guest_index_base];
      } else if (result.index_buffer_type == BufferType::kHostConverted) {
        buffer = processor.converted.at(result.host_index_buffer_handle).data();
      }
      const uint32_t index = result.index_buffer_type == BufferType::kNone
                                 ? i
                                 : ReadIndex(buffer, result.host_index_format, i);
      stream.push_back(index);
    }
    return stream;
  }

  // Plays the host and its vertex shader.
  Indexes Draw(VectorPrimitives& processor) {
    Result result;
    EXPECT_TRUE(processor.Process(result));
    // The swap comes before the mask: the 24 bits that count are the low ones of the swapped
    // value.
    const auto to_guest = [&](uint32_t index) {
      return xenos::GpuSwap(index, result.host_shader_index_endian) & xenos::kVertexIndexMask;
    };
    Indexes stream = HostIndexes(processor, result);
    // Points and rectangles may be expanded in the vertex shader. The host then draws strips of
    // four corners from a fixed pattern, and the guest's vertices have to be worked out from the
    // corner numbers.
    if (result.host_vertex_shader_type != ShaderType::kVertex) {
      Indexes vertices;
      const uint32_t per_strip = result.guest_primitive_type == kPointList ? 1 : 3;
      for (size_t i = 0; i < stream.size(); ++i) {
        // The pattern is 0 1 2 3 reset 4 5 6 7 reset and so on: position 5 holds 5 / 5 * 4 + 0 =
        // 4.
        EXPECT_EQ(stream[i], i % 5 == 4 ? kReset : i / 5 * 4 + i % 5);
        for (uint32_t k = 0; i % 5 == 0 && k < per_strip; ++k) {
          // Corner numbers divided by 4 give the primitive. The second rectangle starts at corner
          // 4, so its guest vertices are 4 / 4 * 3 + k, that is 3, 4 and 5. They are vertex
          // numbers in an auto-indexed draw, and otherwise positions in the guest's index buffer.
          const uint32_t vertex = stream[i] / 4 * per_strip + k;
          vertices.push_back(
              result.index_buffer_type == BufferType::kHostBuiltinForAuto
                  ? vertex
                  : to_guest(ReadIndex(&shared_.copy[result.guest_index_base],
                                       regs.Get<reg::VGT_DRAW_INITIATOR>().index_size, vertex)));
        }
      }
      return vertices;
    }
    const uint32_t all_ones = result.host_index_format == IndexFormat::kInt16 ? 0xFFFF : kReset;
    for (uint32_t& index : stream) {
      // A host compares the raw index with all ones in its own format, so this test has to precede
      // the swap and the mask.
      const bool is_reset = result.host_primitive_reset_enabled && index == all_ones;
      // A loop can be drawn as a strip with one more vertex, whose index stands for vertex 0. With
      // three vertices and a closing index of 3, the strip 0 1 2 3 becomes 0 1 2 0.
      index = is_reset ? kReset : to_guest(index == result.line_loop_closing_index ? 0 : index);
    }
    if (result.host_primitive_type == kTriangleList) {
      EXPECT_FALSE(result.host_primitive_reset_enabled);
    }
    return Assemble(result.host_primitive_type, stream);
  }

  test::ArraySharedMemory shared_{*memory, 2 << 20};
  VectorPrimitives processor_{*this, shared_, true, false};
};

constexpr std::array kTypes{kPointList,     kLineStrip,     kTriangleList, kTriangleFan,
                            kTriangleStrip, kRectangleList, kLineLoop,     kQuadList};

TEST_F(PrimitiveTest, IndexedDrawsGiveThePrimitivesOfANaiveExpansion) {
  // processor_ takes full 32-bit indexes but none of the optional topologies, narrow lacks both,
  // and capable has both. All three must give the same primitives by different routes.
  VectorPrimitives narrow(*this, shared_, false, false), capable(*this, shared_, true, true);
  std::mt19937 random(2);
  for (int round = 0; round < 4000; ++round) {
    const PrimitiveType type = kTypes[random() % kTypes.size()];
    const bool wide = random() % 2;
    const auto endian = static_cast<Endian>(random() % 4);
    // In a 16-bit buffer either byte-swapping mode exchanges the two bytes of an index, and the
    // other modes leave them alone.
    const bool swaps_bytes = endian == Endian::kSwapBytesIn16 || endian == Endian::kSwapBytesIn32;
    // 0xFFFFFF cannot occur among 16-bit indexes, and 0x0102 reads differently if its bytes are
    // swapped the wrong way.
    const uint32_t reset = std::array{0xFFFFu, 0xFFFFFFu, 0x0102u, 0u}[random() % 4];
    const bool reset_enabled = random() % 4 != 0;
    // Lists ignore the reset index even when it is enabled, so there it remains a normal vertex.
    const bool resets = reset_enabled && (type == kLineStrip || type == kLineLoop ||
                                          type == kTriangleFan || type == kTriangleStrip);
    Indexes stream(random() % 40);
    for (size_t i = 0; i < stream.size(); ++i) {
      const uint32_t pick = random() % 12;
      // One pick in twelve stores the reset index and another stores all ones, as random values
      // would almost never hit either.
      const uint32_t stored = pick == 0 ? reset : pick == 1 ? UINT32_MAX : random();
      if (wide) {
        Guest<uint32_t>(kAddress)[i] = xenos::GpuSwap(stored, endian);
      } else {
        Guest<uint16_t>(kAddress)[i] = swaps_bytes ? __builtin_bswap16(stored) : stored;
      }
      // Only the low 24 bits of a 32-bit index count, so a stored 0xFFFFFFFF matches a reset index
      // of 0xFFFFFF.
      stream[i] = stored & (wide ? 0xFFFFFF : 0xFFFF);
      if (resets && stream[i] == reset) stream[i] = kReset;
    }
    SetDraw(type, stream.size(), wide ? IndexFormat::kInt32 : IndexFormat::kInt16, endian);
    regs.Set(reg::PA_SU_SC_MODE_CNTL{.multi_prim_ib_ena = reset_enabled});
    regs[regno::VGT_MULTI_PRIM_IB_RESET_INDX] = reset;
    for (VectorPrimitives* processor : {&processor_, &narrow, &capable}) {
      ASSERT_EQ(Draw(*processor), Assemble(type, stream)) << "round " << round;
    }
  }
}

TEST_F(PrimitiveTest, DrawsWithoutIndexesUseTheFixedPatternsUpToTheLargestCount) {
  for (const uint32_t count : {0, 1, 2, 3, 11, 65535}) {
    Indexes stream(count);
    std::iota(stream.begin(), stream.end(), 0);
    for (const PrimitiveType type : kTypes) {
      SetDraw(type, count);
      // Comparing inside EXPECT_TRUE prints the count and type on failure, not two vectors of many
      // thousands of indexes.
      EXPECT_TRUE(Draw(processor_) == Assemble(type, stream)) << count << ' ' << int(type);
    }
  }
  EXPECT_TRUE(processor_.converted.empty());
  // The corner pattern has 65535 strips of four indexes with a reset between them, 4 bytes each. A
  // fan of 65535 vertices has 65533 triangles of three 2-byte indexes, and 65535 / 4 = 16383 quads
  // need six such indexes each.
  EXPECT_EQ(processor_.builtin.size(), (5 * 65535 - 1) * 4 + 65533 * 6 + 16383 * 12);
}

TEST_F(PrimitiveTest, CopiesOnlyWhatTheHostCannotRead) {
  std::ranges::copy(std::array<uint16_t, 5>{1, 2, 0xFFFF, 3, 4}, Guest<uint16_t>(kAddress));
  SetDraw(kLineStrip, 5, IndexFormat::kInt16);
  regs.Set(reg::PA_SU_SC_MODE_CNTL{.multi_prim_ib_ena = 1});
  // With a reset index of 0xFFFF the host's own reset does the work. With 9, which is not in the
  // buffer, 0xFFFF is a normal vertex, so host reset must be off for the same buffer to serve.
  for (const uint32_t reset : {0xFFFF, 9}) {
    regs[regno::VGT_MULTI_PRIM_IB_RESET_INDX] = reset;
    Result result;
    ASSERT_TRUE(processor_.Process(result));
    EXPECT_EQ(result.index_buffer_type, BufferType::kGuestDMA);
    EXPECT_EQ(result.host_primitive_reset_enabled, reset == 0xFFFF);
  }
}

TEST_F(PrimitiveTest, NoticesWhatComesLateInALongStrip) {
  constexpr uint32_t kCount = 30000;
  regs.Set(reg::PA_SU_SC_MODE_CNTL{.multi_prim_ib_ena = 1});
  Result result;
  Guest<uint32_t>(kAddress)[1] = 0xFFFFFFFF;
  // The first reset is already all ones and needs no change, but this one has a zero top byte that
  // a host would not recognise. A scan that stopped at the first reset would miss it and skip the
  // conversion.
  Guest<uint32_t>(kAddress)[kCount - 1] = 0x00FFFFFF;
  regs[regno::VGT_MULTI_PRIM_IB_RESET_INDX] = 0xFFFFFF;
  SetDraw(kLineStrip, kCount, IndexFormat::kInt32);
  ASSERT_TRUE(processor_.Process(result));
  EXPECT_EQ(HostIndexes(processor_, result).back(), kReset);

  Guest<uint32_t>(kAddress)[1] = 7;
  regs[regno::VGT_MULTI_PRIM_IB_RESET_INDX] = 7;
  // The same memory is now read as 60000 indexes of 16 bits. The stored 7 is a reset at position
  // 2, and the old last word puts a real vertex 0xFFFF at position 59998. Host reset would swallow
  // that vertex, so the result has to be widened to 32 bits.
  SetDraw(kLineStrip, 2 * kCount, IndexFormat::kInt16);
  ASSERT_TRUE(processor_.Process(result));
  EXPECT_EQ(result.host_index_format, IndexFormat::kInt32);
}

TEST_F(PrimitiveTest, AConversionLastsUntilAGuestWriteOrTheEndOfTheFrame) {
  std::ranges::copy(std::array<uint16_t, 3>{7, 8, 9}, Guest<uint16_t>(kAddress));
  SetDraw(kTriangleFan, 3, IndexFormat::kInt16);
  Draw(processor_);
  EXPECT_EQ(Draw(processor_), (Indexes{8, 9, 7}));
  // The second draw found the first one's conversion. Each new center below adds one, for 3 in
  // all, and the cleared cache makes it 4.
  EXPECT_EQ(processor_.converted.size(), 1);

  for (const uint16_t center : {5, 6}) {
    *Guest<uint16_t>(kAddress) = center;
    EXPECT_EQ(Draw(processor_), (Indexes{8, 9, center}));
  }
  processor_.ClearPerFrameCache();
  Draw(processor_);
  EXPECT_EQ(processor_.converted.size(), 4);
  // Three indexes are fewer than the minimum of 4, so the cache is passed by and the same draw is
  // converted again.
  const test::ScopedFlag minimum("primitive_processor_cache_min_indices", "4");
  Draw(processor_);
  EXPECT_EQ(processor_.converted.size(), 5);
}

TEST_F(PrimitiveTest, IndexesThatChangeDuringAConversionCannotOverrunIt) {
  std::array<uint16_t, 8> guest{1, 2, 3, 0, 0, 0, 0, 0};
  IndexConversionKey key;
  key.count = guest.size();
  key.reset_index = 0;
  key.change = TopologyChange::kFanToList;
  // The plan sees a fan of 1 2 3 before the first reset, which is one triangle or 3 indexes.
  const IndexConversionPlan plan = PlanIndexConversion(key, guest.data());
  guest.fill(4);
  std::array<uint16_t, 18> host;
  host.fill(0xAAAA);
  // The guest now holds a fan of eight vertices, worth 6 * 3 = 18 indexes. The conversion must
  // keep to the 3 that were planned, leaving the other 15 entries at their fill value.
  ConvertIndexes(key, plan, guest.data(), host.data());
  EXPECT_EQ(std::ranges::count(host, 0xAAAA), host.size() - 3);
}

TEST_F(PrimitiveTest, KeepsIndexesWithinTheirBufferAndMemory) {
  SetDraw(kTriangleList, 300, IndexFormat::kInt32);
  regs.Set(reg::VGT_DMA_SIZE{.num_indices = 30});
  Result result;
  ASSERT_TRUE(processor_.Process(result));
  EXPECT_EQ(result.host_draw_vertex_count, 30);
  regs[regno::VGT_DMA_BASE] = 0xFFFFFFF3;
  ASSERT_TRUE(processor_.Process(result));
  // The base is cut to 29 bits and aligned down to 4. From there 16 bytes remain up to 0x20000000,
  // enough for four 32-bit indexes, so the count of 30 shrinks to 4.
  EXPECT_EQ(result.guest_index_base, 0x1FFFFFF0);
  EXPECT_EQ(result.host_draw_vertex_count, 4);
}

TEST_F(PrimitiveTest, ChoosesTheTessellationDomain) {
  using enum xenos::TessellationMode;
  // A triangle list is tessellated only in explicit major mode, while patches are in implicit mode
  // too. An empty expectation means that Process must refuse the draw.
  const struct {
    PrimitiveType type;
    xenos::MajorMode major_mode;
    xenos::TessellationMode mode;
    std::optional<ShaderType> expected;
  } kCases[] = {
      {kTriangleList, xenos::MajorMode::kImplicit, kDiscrete, ShaderType::kVertex},
      {kTriangleList, xenos::MajorMode::kExplicit, kDiscrete, ShaderType::kTriangleDomainCPIndexed},
      {kQuadList, xenos::MajorMode::kExplicit, kContinuous, ShaderType::kQuadDomainCPIndexed},
      {kTrianglePatch, xenos::MajorMode::kImplicit, kAdaptive,
       ShaderType::kTriangleDomainPatchIndexed},
      {kQuadPatch, xenos::MajorMode::kImplicit, kDiscrete, ShaderType::kQuadDomainPatchIndexed},
      {kQuadList, xenos::MajorMode::kExplicit, kAdaptive, std::nullopt},
      {kLinePatch, xenos::MajorMode::kExplicit, kDiscrete, std::nullopt},
  };
  regs.Set(reg::VGT_OUTPUT_PATH_CNTL{.path_select = xenos::VGTOutputPath::kTessellationEnable});
  for (const auto& row : kCases) {
    SetDraw(row.type, 12, IndexFormat::kInt32);
    // SetDraw writes the whole register, so the major mode is added by reading it back, which
    // keeps the type and count.
    auto draw = regs.Get<reg::VGT_DRAW_INITIATOR>();
    draw.major_mode = row.major_mode;
    regs.Set(draw);
    regs.Set(reg::VGT_HOS_CNTL{.tess_mode = row.mode});
    Result result;
    ASSERT_EQ(processor_.Process(result), row.expected.has_value());
    if (!row.expected) continue;
    EXPECT_EQ(result.host_vertex_shader_type, *row.expected);
    EXPECT_EQ(result.host_primitive_type, row.type);
    EXPECT_EQ(result.host_draw_vertex_count, 12);
  }
}

TEST_F(PrimitiveTest, RefusesWhatItCannotDrawWithOneWarningEach) {
  const test::LogCapture log;
  Result result;
  // The second pass repeats every refusal but must not warn again, so five kinds refused twice
  // leave five messages.
  for (int time = 0; time < 2; ++time) {
    for (const PrimitiveType type : {kTriangleWithFlags, kQuadStrip, kPolygon, k2DLineStrip}) {
      SetDraw(type, 12);
      EXPECT_FALSE(processor_.Process(result));
    }
    regs.Set(reg::VGT_DRAW_INITIATOR{.prim_type = kTriangleList,
                                     .source_select = xenos::SourceSelect::kImmediate});
    EXPECT_FALSE(processor_.Process(result));
  }
  EXPECT_EQ(log.Count("PrimitiveProcessor: "), 5);
}

}  // namespace
}  // namespace qor::graphics
