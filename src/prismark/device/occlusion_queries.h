#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "prismark/gfx/context.h"

namespace prismark {

// Measures the guest's occlusion queries on the renderer's device and answers the command
// processor with the latest result for each, never waiting for one. A query goes by the address
// of its guest record. Owned by the renderer core; renderer thread only, but for `Resolve`.
class OcclusionQueries {
 public:
  struct Stats {
    uint32_t begun = 0;
    uint32_t ended = 0;
    uint32_t arrived = 0;
    uint32_t answered = 0;
    uint32_t answered_early = 0;  // Before any result for that address.
    uint32_t over_budget = 0;
    uint32_t most_in_a_frame = 0;
    std::map<uint32_t, uint64_t> most_samples;  // By address.
  };

  static constexpr uint32_t kFrameBudget = 2048;
  // Results come in while two further frames are recorded.
  static constexpr uint32_t kMostPending = 3 * kFrameBudget;

  bool Initialize(gfx::RenderDevice* device);

  // Host pixels for each guest pixel in the queries that begin from now on.
  void set_sample_scale(double scale) { sample_scale_ = scale; }
  // Drops a query that was begun and not ended.
  void Begin(gfx::Context* context);
  void End(gfx::Context* context, uint32_t address);
  bool open() const { return current_.query != nullptr; }
  // Collects the finished results; once a frame.
  void Poll();

  // The graphics system's resolver, with this object as `user`; any thread. Always true: the count
  // is 0 until the address has had a result.
  static bool Resolve(void* user, uint32_t address, uint64_t* samples);

  // Since the last call.
  Stats TakeStats();

 private:
  struct Pending {
    gfx::Ref<gfx::Query> query;
    uint32_t address = 0;
    double sample_scale = 1;
  };

  gfx::Ref<gfx::Query> NewQuery();
  void RecycleOldest();
  void Count(uint32_t Stats::*counter);

  gfx::RenderDevice* device_ = nullptr;
  Pending current_;
  std::vector<gfx::Ref<gfx::Query>> free_;
  std::vector<Pending> pending_;  // A ring, in the order of their ends.
  uint32_t oldest_ = 0, pending_count_ = 0;
  uint32_t begun_this_frame_ = 0;
  double sample_scale_ = 1;

  std::mutex mutex_;  // Guards the two below.
  std::unordered_map<uint32_t, uint64_t> results_;
  Stats stats_;
};

}  // namespace prismark
