/*
 * Times index conversion against a memcpy of as many bytes as the conversion puts out. Both
 * benchmarks build the same Draw from their two arguments: it sets the key, fills the guest
 * indexes and takes the output size from the plan. Planning is part of the timed conversion.
 */
#include <cstring>
#include <vector>

#include "bench/support/ratio.h"
#include "qor/graphics/primitive/index_conversion.h"

namespace qor::graphics {
namespace {

constexpr uint32_t kCount = 60000;
constexpr uint32_t kResetIndex = 999;

// The arguments are a TopologyChange and an xenos::IndexFormat.
struct Draw {
  explicit Draw(const benchmark::State& state) {
    key.count = kCount;
    key.change = static_cast<TopologyChange>(state.range(0));
    key.format = static_cast<xenos::IndexFormat>(state.range(1));
    // Only the runs without a topology change look for a reset index; the fan and quad runs leave
    // it at its default.
    if (key.change == TopologyChange::kNone) key.reset_index = kResetIndex;
    // The words run from 0 to 999 and start again, so every thousandth holds the reset index: 60
    // among 60000.
    for (uint32_t i = 0; i < kCount; ++i) guest[i] = i % (kResetIndex + 1);
    host_size = PlanIndexConversion(key, guest.data()).host_count * xenos::GetIndexSize(key.format);
  }

  IndexConversionKey key;
  std::vector<uint32_t> guest = std::vector<uint32_t>(3 * kCount);
  // A fan of n indexes becomes 3 * (n - 2), here 179994, which just fits; 60000 quad indexes
  // become 90000. The guest array is as large because CopyOutput reads host_size bytes from it.
  std::vector<uint32_t> host = std::vector<uint32_t>(3 * kCount);
  size_t host_size;
};

void ConvertDraw(benchmark::State& state) {
  Draw draw(state);
  for (auto _ : state) {
    ConvertIndexes(draw.key, PlanIndexConversion(draw.key, draw.guest.data()), draw.guest.data(),
                   draw.host.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(ConvertDraw)->ArgsProduct({{0, 1, 3}, {0, 1}});

void CopyOutput(benchmark::State& state) {
  Draw draw(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::memcpy(draw.host.data(), draw.guest.data(), draw.host_size));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(CopyOutput)->ArgsProduct({{0, 1, 3}, {0, 1}});

const bench::Ratio kRatios[] = {
    {"16-bit reset replacement against memcpy", "ConvertDraw/0/0", "CopyOutput/0/0", 3},
    {"32-bit reset replacement against memcpy", "ConvertDraw/0/1", "CopyOutput/0/1", 3},
    {"16-bit fan conversion against memcpy", "ConvertDraw/1/0", "CopyOutput/1/0", 4},
    {"32-bit fan conversion against memcpy", "ConvertDraw/1/1", "CopyOutput/1/1", 4},
    {"16-bit quad conversion against memcpy", "ConvertDraw/3/0", "CopyOutput/3/0", 4},
    {"32-bit quad conversion against memcpy", "ConvertDraw/3/1", "CopyOutput/3/1", 4},
};

}  // namespace
}  // namespace qor::graphics
