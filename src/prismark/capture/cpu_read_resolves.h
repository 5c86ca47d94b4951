#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <tuple>

#include "prismark/profile/profile.h"
#include "qor/graphics/guest/fetch_constants.h"

namespace prismark {

// The guest return addresses of a Resolve call and of the routine that made it.
struct ResolveCallers {
  uint32_t first = 0;
  uint32_t second = 0;

  // A second caller of 0 stands for any.
  bool Match(uint32_t caller, uint32_t second_caller) const {
    return first == caller && (second_caller == 0 || second == second_caller);
  }
};

// The renderer's resolves never reach guest memory, so where the game reads a destination on the
// CPU it would find whatever lay there before. This sets those to zero, unless PMX_D165_OFF is set;
// PMX_RESOLVE_LOG reports all destinations, which is how such reads are found. One thread.
class CpuReadResolves {
 public:
  using TextureFetch = qor::graphics::xenos::yu_gpu_texture_fetch_t;

  // Without `physical_memory` nothing is counted or changed.
  CpuReadResolves(const Profile& profile, uint8_t* physical_memory);

  bool NeedsSecondCaller() const;
  void OnResolve(const ResolveCallers& callers, const TextureFetch& fetch);

 private:
  struct Destination;
  struct Counts {
    uint64_t calls = 0;
    uint64_t non_zero_calls = 0;
  };

  bool IsReadOnCpu(const ResolveCallers& callers, const Destination& destination) const;
  void Examine(const TextureFetch& fetch, Destination& destination) const;
  void Log(const ResolveCallers& callers, const Destination& destination, bool zeroes);

  const Profile& profile_;
  uint8_t* const physical_memory_;
  const bool logs_;
  const bool may_zero_;
  bool has_zeroed_ = false;
  // By caller, width, height and format.
  std::map<std::tuple<uint32_t, uint32_t, uint32_t, int32_t>, Counts> kinds_;
};

}  // namespace prismark
