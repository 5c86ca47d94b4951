#include "qor/graphics/primitive/index_conversion.h"

#include <algorithm>
#include <limits>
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
      : mask(sizeof(Index) == 2 ? kHostReset<Index>
                                : xenos::GpuSwap(xenos::kVertexIndexMask, key.endian)),
        value(xenos::GpuSwap(key.reset_index.value_or(0), key.endian)) {}

  bool operator()(Index index) const { return (index & mask) == value; }

  Index mask;
  Index value;
};

struct ResetUse {
  // The guest's reset index occurs.
  bool any;
  // It occurs as something other than all ones.
  bool unlike_host;
  // All ones occurs as an ordinary index.
  bool collides;
};

// Without branches, so that it is vectorised.
template <typename Index>
ResetUse ScanResets(std::span<const Index> indexes, ResetTest<Index> is_reset) {
  Index guest_resets = 0;
  Index host_resets = 0;
  Index differences = 0;
  for (const Index index : indexes) {
    const Index guest = is_reset(index) ? kHostReset<Index> : 0;
    guest_resets |= guest;
    host_resets |= index == kHostReset<Index> ? kHostReset<Index> : 0;
    differences |= guest & ~index;
  }
  return {guest_resets != 0, differences != 0, host_resets != 0 && !is_reset(kHostReset<Index>)};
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
  plan.needs_copy |= use.unlike_host || use.collides;
  // A 32-bit index cannot collide once its unused byte is cleared; a 16-bit one needs more room.
  if (plan.host_reset && use.collides) plan.host_format = IndexFormat::kInt32;
  if (key.change != TopologyChange::kNone) plan.host_count = CountAcrossResets(key, indexes);
  return plan;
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
      for (size_t i = 0; i + 2 < in.size(); ++i) {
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
  return key.format == IndexFormat::kInt16 ? Plan(key, AsSpan<uint16_t>(key, guest))
                                           : Plan(key, AsSpan<uint32_t>(key, guest));
}

void ConvertIndexes(const IndexConversionKey& key, const IndexConversionPlan& plan,
                    const void* guest, void* host) {
  if (plan.host_count == 0) return;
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

}  // namespace qor::graphics
