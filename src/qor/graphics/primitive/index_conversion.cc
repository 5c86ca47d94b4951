#include "qor/graphics/primitive/index_conversion.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <numeric>
#include <span>

namespace qor::graphics {
namespace {

using xenos::IndexFormat;

template <typename Index>
constexpr Index kHostReset = std::numeric_limits<Index>::max();

// Recognises the reset index among indexes as they lie in memory.
template <typename Index>
struct ResetTest {
  explicit ResetTest(const IndexConversionKey& key)
      : mask(xenos::GpuSwap(xenos::kVertexIndexMask, key.endian)),
        value(xenos::GpuSwap(key.reset_index.value_or(0), key.endian)) {}

  bool operator()(Index index) const {
    return (sizeof(Index) == 2 ? index : index & mask) == value;
  }

  uint32_t mask;  // The bits of a 32-bit index that count.
  Index value;
};

struct ResetUse {
  // The guest's reset index occurs.
  bool any;
  // It occurs as something other than all ones.
  bool unlike_host;
  // All ones occurs as an ordinary index; for 32-bit indexes, not always looked for.
  bool collides;
};

// What a scan has found so far. Each of its lanes sees every kLanes-th index, which keeps the
// lanes' dependency chains apart, so that the vectorised loop is bound by its loads alone.
template <typename Index>
struct ResetScan {
  static constexpr size_t kLanes = 128 / sizeof(Index);
  using Lanes = std::array<Index, kLanes>;

  Lanes resets{};
  Lanes differences{};
  Lanes highest{};

  void Add(std::span<const Index> indexes, ResetTest<Index> is_reset) {
    // Locals, which stay in registers where members would not.
    Lanes lane_resets = resets, lane_differences = differences, lane_highest = highest;
    const auto add = [&](size_t lane, Index index) {
      const Index reset = is_reset(index) ? kHostReset<Index> : 0;
      lane_resets[lane] |= reset;
      if constexpr (sizeof(Index) == 4) lane_differences[lane] |= reset & ~index;
      lane_highest[lane] = std::max(lane_highest[lane], index);
    };
    // The inner loops have no branches, so that they are vectorised.
    size_t first = 0;
    for (; first + kLanes <= indexes.size(); first += kLanes) {
      for (size_t lane = 0; lane < kLanes; ++lane) add(lane, indexes[first + lane]);
    }
    for (size_t lane = 0; first + lane < indexes.size(); ++lane) add(lane, indexes[first + lane]);
    resets = lane_resets;
    differences = lane_differences;
    highest = lane_highest;
  }

  Index Resets() const {
    return std::reduce(resets.begin(), resets.end(), Index{0}, std::bit_or());
  }
  Index Differences() const {
    return std::reduce(differences.begin(), differences.end(), Index{0}, std::bit_or());
  }
  Index Highest() const { return std::ranges::max(highest); }
};

template <typename Index>
ResetUse ScanResets(std::span<const Index> indexes, ResetTest<Index> is_reset) {
  constexpr size_t kChunk = 8192;
  const bool can_collide = !is_reset(kHostReset<Index>);
  ResetScan<Index> scan;
  // The first reset settles the matter, unless 16-bit indexes may yet collide, or 32-bit ones have
  // so far been fit for the host.
  const auto is_settled = [&] {
    return sizeof(Index) == 2 ? scan.Resets() != 0 && !can_collide : scan.Differences() != 0;
  };
  for (size_t first = 0; first < indexes.size() && !is_settled(); first += kChunk) {
    scan.Add(indexes.subspan(first, std::min(kChunk, indexes.size() - first)), is_reset);
  }
  return {scan.Resets() != 0, can_collide || scan.Differences() != 0,
          can_collide && scan.Highest() == kHostReset<Index>};
}

// Calls `visit` for each stretch between resets.
template <typename Index, typename Visitor>
void ForEachStretch(std::span<const Index> indexes, ResetTest<Index> is_reset, Visitor visit) {
  for (auto first = indexes.begin(); first != indexes.end();) {
    const auto last = std::find_if(first, indexes.end(), is_reset);
    visit(std::span<const Index>(first, last));
    first = last == indexes.end() ? last : last + 1;
  }
}

template <typename Index>
uint32_t CountAcrossResets(const IndexConversionKey& key, std::span<const Index> indexes) {
  uint32_t total = 0;
  ForEachStretch(indexes, ResetTest<Index>(key), [&](std::span<const Index> stretch) {
    const uint32_t count = GetConvertedIndexCount(key.change, stretch.size());
    const bool follows_strip = key.change == TopologyChange::kLoopToStrip && total != 0;
    if (count != 0) total += count + (follows_strip ? 1 : 0);
  });
  return total;
}

template <typename Index>
IndexConversionPlan Plan(const IndexConversionKey& key, std::span<const Index> indexes) {
  IndexConversionPlan plan{.needs_copy = key.change != TopologyChange::kNone || key.to_host_order,
                           .host_format = key.format,
                           .host_count = GetConvertedIndexCount(key.change, key.count)};
  if (!key.reset_index) return plan;
  const ResetUse use = ScanResets(indexes, ResetTest<Index>(key));
  if (!use.any) return plan;

  plan.guest_reset = true;
  plan.host_reset = key.change != TopologyChange::kFanToList;
  plan.needs_copy |= use.unlike_host;
  // A 32-bit index cannot collide once its unused byte is cleared; a 16-bit one needs more room.
  if (plan.host_reset && use.collides) plan.host_format = IndexFormat::kInt32;
  if (key.change != TopologyChange::kNone) plan.host_count = CountAcrossResets(key, indexes);
  return plan;
}

// Compilers do not vectorise a 16-bit fan well. Returns how many of its triangles were written.
size_t EmitFanInFours(std::span<const uint16_t> in, uint16_t* out) {
  using Eight = uint16_t __attribute__((vector_size(16)));
  size_t triangle = 0;
  // A step reads eight indexes and writes four more than its triangles have.
  for (; triangle + 9 <= in.size(); triangle += 4) {
    Eight v;
    std::memcpy(&v, &in[triangle + 1], sizeof(v));
    v[7] = in[0];
    const Eight first = __builtin_shufflevector(v, v, 0, 1, 7, 1, 2, 7, 2, 3);
    const Eight second = __builtin_shufflevector(v, v, 7, 3, 4, 7, 7, 7, 7, 7);
    std::memcpy(out + 3 * triangle, &first, sizeof(first));
    std::memcpy(out + 3 * triangle + 8, &second, sizeof(second));
  }
  return triangle;
}

// Writes GetConvertedIndexCount(change, in.size()) indexes.
template <typename Index, typename Host, typename Map>
void EmitStretch(TopologyChange change, std::span<const Index> in, Host* __restrict out, Map map) {
  switch (change) {
    case TopologyChange::kNone:
      std::ranges::transform(in, out, map);
      break;
    case TopologyChange::kLoopToStrip:
      std::ranges::transform(in, out, map);
      out[in.size()] = map(in[0]);
      break;
    case TopologyChange::kFanToList: {
      const Host center = map(in[0]);
      size_t i = 0;
      if constexpr (sizeof(Host) == 2) i = EmitFanInFours(in, out);
      for (; i + 2 < in.size(); ++i) {
        out[3 * i] = map(in[i + 1]);
        out[3 * i + 1] = map(in[i + 2]);
        out[3 * i + 2] = center;
      }
      break;
    }
    case TopologyChange::kQuadsToList:
      for (size_t i = 0; i < in.size() / 4; ++i) {
        out[6 * i] = out[6 * i + 3] = map(in[4 * i]);
        out[6 * i + 1] = map(in[4 * i + 1]);
        out[6 * i + 2] = out[6 * i + 4] = map(in[4 * i + 2]);
        out[6 * i + 5] = map(in[4 * i + 3]);
      }
      break;
  }
}

template <typename Index, typename Host, typename Map>
void EmitAcrossResets(const IndexConversionKey& key, std::span<const Index> in, std::span<Host> out,
                      Map map) {
  size_t written = 0;
  ForEachStretch(in, ResetTest<Index>(key), [&](std::span<const Index> stretch) {
    const size_t count = GetConvertedIndexCount(key.change, stretch.size());
    const size_t separator = key.change == TopologyChange::kLoopToStrip && written != 0 ? 1 : 0;
    // A guest that is rewriting its indexes may have moved the resets since they were counted.
    if (count == 0 || written + separator + count > out.size()) return;
    if (separator != 0) out[written++] = kHostReset<Host>;
    EmitStretch(key.change, stretch, &out[written], map);
    written += count;
  });
  std::ranges::fill(out.subspan(written), Host{0});
}

template <typename Index, typename Host, typename Map>
void Emit(const IndexConversionKey& key, const IndexConversionPlan& plan, std::span<const Index> in,
          Host* out, Map map) {
  if (!plan.guest_reset) return EmitStretch(key.change, in, out, map);
  if (key.change != TopologyChange::kNone) {
    return EmitAcrossResets(key, in, std::span(out, plan.host_count), map);
  }
  EmitStretch(key.change, in, out, [map, is_reset = ResetTest<Index>(key)](Index index) -> Host {
    return map(index) | (is_reset(index) ? kHostReset<Host> : Host{0});
  });
}

template <typename Index>
std::span<const Index> AsSpan(const IndexConversionKey& key, const void* guest) {
  return {static_cast<const Index*>(guest), key.count};
}

void Convert(const IndexConversionKey& key, const IndexConversionPlan& plan, const void* guest,
             void* host) {
  const auto same = [](uint16_t index) { return index; };
  if (plan.host_format == IndexFormat::kInt16) {
    return Emit(key, plan, AsSpan<uint16_t>(key, guest), static_cast<uint16_t*>(host), same);
  }
  auto* const out = static_cast<uint32_t*>(host);
  if (key.format == IndexFormat::kInt16) {
    return Emit(key, plan, AsSpan<uint16_t>(key, guest), out, same);
  }
  const auto in = AsSpan<uint32_t>(key, guest);
  if (key.to_host_order) {
    return Emit(key, plan, in, out, [endian = key.endian](uint32_t index) {
      return xenos::GpuSwap(index, endian) & xenos::kVertexIndexMask;
    });
  }
  Emit(key, plan, in, out,
       [mask = ResetTest<uint32_t>(key).mask](uint32_t index) { return index & mask; });
}

// Compiles `work`, and all that it calls, a second time for AVX2.
template <typename Work>
[[gnu::target("avx2"), gnu::flatten]] auto WithAvx2(Work work) {
  return work();
}

template <typename Work>
auto WithWidestVectors(Work work) {
  return __builtin_cpu_supports("avx2") ? WithAvx2(work) : work();
}

}  // namespace

uint32_t GetConvertedIndexCount(TopologyChange change, uint32_t count) {
  switch (change) {
    case TopologyChange::kFanToList:
      return count < 3 ? 0 : 3 * (count - 2);
    case TopologyChange::kLoopToStrip:
      return count < 2 ? 0 : count + 1;
    case TopologyChange::kQuadsToList:
      return count / 4 * 6;
    default:
      return count;
  }
}

IndexConversionPlan PlanIndexConversion(const IndexConversionKey& key, const void* guest) {
  return WithWidestVectors([&] {
    return key.format == IndexFormat::kInt16 ? Plan(key, AsSpan<uint16_t>(key, guest))
                                             : Plan(key, AsSpan<uint32_t>(key, guest));
  });
}

void ConvertIndexes(const IndexConversionKey& key, const IndexConversionPlan& plan,
                    const void* guest, void* host) {
  if (plan.host_count != 0) WithWidestVectors([&] { Convert(key, plan, guest, host); });
}

}  // namespace qor::graphics
