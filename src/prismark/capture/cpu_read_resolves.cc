/*
 * Finds the guest memory that a resolve names as its destination and zeroes it where the profile
 * says that the game reads it. OnResolve describes the destination from its fetch constant,
 * matches it against the profile, has Examine count the bytes that are not zero, and then logs and
 * clears as needed. With no match and no logging it stops before any memory is looked at.
 */
#include "prismark/capture/cpu_read_resolves.h"

#include <algorithm>
#include <utility>

#include "prismark/capture/tracker/guest_address.h"
#include "qor/base/environment.h"
#include "qor/graphics/guest/texture_util.h"
#include "qor/logging/log.h"

namespace prismark {

using namespace qor::graphics;

// Filled in two steps: OnResolve sets the first four members and Examine the rest, as far as it
// gets. A size with empty bytes means that the layout was worked out but the memory was not read.
struct CpuReadResolves::Destination {
  uint32_t width;
  uint32_t height;
  int32_t format;
  uint32_t address;
  uint32_t size = 0;
  // Empty when it is too large to look at, or not a plain picture.
  std::span<uint8_t> bytes;
  size_t non_zero_bytes = 0;
};

CpuReadResolves::CpuReadResolves(const Profile& profile, uint8_t* physical_memory)
    : profile_(profile),
      physical_memory_(physical_memory),
      logs_(qor::GetEnv("PMX_RESOLVE_LOG").has_value()),
      may_zero_(!qor::GetEnv("PMX_D165_OFF")) {}

bool CpuReadResolves::NeedsSecondCaller() const {
  return logs_ || std::ranges::any_of(profile_.cpu_read_resolves, [](const CpuReadResolve& entry) {
           return entry.caller != 0 && entry.second_caller != 0;
         });
}

void CpuReadResolves::OnResolve(const ResolveCallers& callers, const TextureFetch& fetch) {
  // The fetch constant stores each side less one, so 1279 means a width of 1280, and its base
  // address counts texture pages.
  Destination destination{
      .width = fetch.size_2d().width + 1u,
      .height = fetch.size_2d().height + 1u,
      .format = static_cast<int32_t>(fetch.format),
      .address = ToPhysical(uint32_t{fetch.base_address} << xenos::kTexturePageSizeLog2)};
  const bool zeroes = may_zero_ && IsReadOnCpu(callers, destination);
  if (!zeroes && !logs_) return;
  Examine(fetch, destination);
  if (logs_) Log(callers, destination, zeroes);
  // A destination that Examine could not look at also has a count of 0, so it is left alone.
  if (!zeroes || destination.non_zero_bytes == 0) return;
  std::ranges::fill(destination.bytes, 0);
  // Only the first clearing is reported here; later ones have already done their work above and
  // return silently.
  if (std::exchange(has_zeroed_, true)) return;
  QOR_LOG_INFO(
      "[prismark] D165: a resolve destination the game reads on the CPU ({}x{} guest format "
      "{} from {:#x}) held {} bytes of another use: set to zero before the game reads it",
      destination.width, destination.height, destination.format, callers.first,
      destination.non_zero_bytes);
}

bool CpuReadResolves::IsReadOnCpu(const ResolveCallers& callers,
                                  const Destination& destination) const {
  // A width or height of 0 and a negative format match anything, while an entry with caller 0 is
  // ignored. An entry with 320, 0 and -1 takes any destination 320 wide from its caller.
  return std::ranges::any_of(profile_.cpu_read_resolves, [&](const CpuReadResolve& entry) {
    return entry.caller != 0 && callers.Match(entry.caller, entry.second_caller) &&
           (entry.width == 0 || entry.width == destination.width) &&
           (entry.height == 0 || entry.height == destination.height) &&
           (entry.format < 0 || entry.format == destination.format);
  });
}

void CpuReadResolves::Examine(const TextureFetch& fetch, Destination& destination) const {
  constexpr uint32_t kMostBytes = 1 << 20;
  constexpr uint32_t kCubeFaces = 6;
  const bool is_cube = fetch.dimension == xenos::DataDimension::kCube;
  if (!is_cube && fetch.dimension != xenos::DataDimension::k2DOrStacked) return;
  // Only the base level is measured. A cube counts six faces, and a 2D texture its stack, whose
  // depth is also stored less one.
  destination.size = texture_util::GetGuestTextureLayout(
                         fetch.dimension, fetch.pitch, destination.width, destination.height,
                         is_cube ? kCubeFaces : fetch.size_2d().stack_depth + 1, fetch.tiled,
                         fetch.format, fetch.packed_mips, /*has_base=*/true, /*max_level=*/0)
                         .base.level_extent_bytes;
  if (!physical_memory_ || destination.size > kMostBytes ||
      !xenos::IsInPhysicalMemory(destination.address, destination.size)) {
    return;
  }
  destination.bytes = {physical_memory_ + destination.address, destination.size};
  destination.non_zero_bytes = destination.size - std::ranges::count(destination.bytes, 0);
}

void CpuReadResolves::Log(const ResolveCallers& callers, const Destination& destination,
                          bool zeroes) {
  constexpr uint32_t kLargestFollowedSide = 256;
  constexpr uint64_t kCallsPerLine = 100;
  Counts& counts =
      kinds_[{callers.first, destination.width, destination.height, destination.format}];
  ++counts.calls;
  // The second operand also does the counting: it runs only if this call found bytes that are not
  // zero, and is true for the first such call of the kind.
  const bool is_first_find = destination.non_zero_bytes != 0 && ++counts.non_zero_calls == 1;
  const bool is_followed = !destination.bytes.empty() &&
                           std::max(destination.width, destination.height) <= kLargestFollowedSide;
  // The first call of a kind gets a line in any case. Later ones need readable bytes and sides of
  // at most 256, and then log at the first find and at calls 100, 200 and so on.
  if (counts.calls > 1 && !(is_followed && (is_first_find || counts.calls % kCallsPerLine == 0))) {
    return;
  }
  QOR_LOG_INFO(
      "[prismark] resolve from {:#x} < {:#x} to {}x{} guest format {} at {:#x}: call {} of "
      "this kind, {} of them found guest bytes not zero (this one {} of {}){}",
      callers.first, callers.second, destination.width, destination.height, destination.format,
      destination.address, counts.calls, counts.non_zero_calls, destination.non_zero_bytes,
      destination.size, zeroes ? ", zeroed (D165)" : "");
}

}  // namespace prismark
