#pragma once

#include <array>
#include <bitset>
#include <utility>
#include <vector>

#include "prismark/draw/motion/motion_dump.h"
#include "prismark/draw/vertex_constants.h"
#include "qor/logging/log_limit.h"

namespace prismark {

// Finds for each draw the same object's draw in the previous frame: by its key and, among several
// with one key, by its object constants. Those are the ones that the view's draws do not share.
// Renderer thread only.
class ObjectMotion {
 public:
  struct Counterpart {
    // Its constants, laid out like the draw's and good until `EndFrame`; null for none.
    const Float4* previous = nullptr;
    // The object constants differ.
    bool moved = false;
  };

  struct Stats {
    uint32_t matched = 0;
    uint32_t moved = 0;
    uint64_t compared = 0;
    uint64_t ruled_out = 0;
    uint64_t match_ns = 0;
    uint32_t most = 0;  // Of the previous draws with one key.
  };

  // Also records the draw for the next frame.
  Counterpart Match(uint64_t key, const VertexConstants& constants);
  // Whether the object constants of the draw last matched differ only at entries first to end - 1.
  bool ChangedOnlyIn(const Float4* a, const Float4* b, uint32_t first, uint32_t end) const;
  void EndFrame();

  Stats TakeStats() { return std::exchange(stats_, {}); }

 private:
  static constexpr size_t kRegisters = 256;

  // A summary whose differences are a lower bound of two draws' distance.
  struct Bounds {
    std::array<double, 16> sums{};    // Of each component in each quarter.
    std::array<float, 32> samples{};  // Eight entries, evenly spread.
    uint32_t count = 0;

    // Negative when the two cannot be compared.
    float LeastDistance(const Bounds& other) const;
  };

  struct DrawRecord {
    uint64_t key;
    uint32_t offset, count;  // In the frame's lists.
    uint64_t hash = 0;
    Bounds summary;
  };

  struct Frame {
    std::vector<DrawRecord> draws;
    std::vector<Float4> constants;
    std::vector<uint8_t> registers;
    // Keys and positions of the draws, sorted.
    std::vector<std::pair<uint64_t, uint32_t>> index;

    VertexConstants ConstantsOf(const DrawRecord& draw) const {
      return {std::span(constants).subspan(draw.offset, draw.count),
              std::span(registers).subspan(draw.offset, draw.count)};
    }
  };

  using Candidates = std::span<const std::pair<uint64_t, uint32_t>>;
  // A candidate's least distance and its position among the previous draws.
  using Score = std::pair<float, uint32_t>;

  struct Best {
    const Float4* constants = nullptr;
    double distance = HUGE_VAL;
  };

  void NoteRegisters(const VertexConstants& constants);
  // Also lists the draw's object entries.
  void Summarize(const VertexConstants& constants, DrawRecord& draw);
  Counterpart FindCounterpart(const DrawRecord& draw, const Float4* constants);
  const Float4* FindNearest(const DrawRecord& draw, const Float4* constants, Candidates candidates);
  void Try(const DrawRecord& candidate, const DrawRecord& draw, const Float4* constants,
           Best& best) const;
  std::bitset<kRegisters> FindSharedRegisters() const;
  void AdoptSharedRegisters(const std::bitset<kRegisters>& shared);

  Frame current_, previous_;
  std::bitset<kRegisters> shared_;
  // By register, in this frame.
  std::array<Float4, kRegisters> first_value_{};
  std::array<uint32_t, kRegisters> set_count_{};
  std::bitset<kRegisters> changed_;

  // Kept between draws for their storage.
  std::vector<uint32_t> object_entries_;
  std::vector<Float4> object_constants_;
  std::vector<Score> scores_;

  uint64_t match_ns_frame_ = 0;
  Stats stats_;
  MotionDump dump_;
  qor::LogLimit shared_reports_{8};
};

}  // namespace prismark
