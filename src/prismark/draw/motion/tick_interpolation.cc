/*
 * Draws objects between the last two distinct matrices they were given, by replacing the
 * perspective block in the upload. `TickInterpolate` finds the block; `TickBlock` picks the
 * history entry that it continues, updates its timing in `Advance` and mixes the two ticks in
 * `Blend`. Successful blends also offer estimates of the camera's move, which `BlendWithCamera`
 * applies to objects that are new or have jumped. `EndFrame` must follow a frame's draws: it
 * measures the frame time, carries the camera's move over and advances the frame index by which
 * entries are matched.
 */
#include "prismark/draw/motion/tick_interpolation.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "prismark/draw/switches.h"
#include "qor/logging/log.h"

namespace prismark {
namespace {

using Block = std::array<float, 16>;

constexpr double kTickSeconds = 1.0 / 30;
constexpr double kLongestFrameSeconds = 0.025;
constexpr uint32_t kStillFrames = 4;
constexpr uint64_t kEntryLifeFrames = 120;
constexpr uint64_t kPeriodFrames = 600;

constexpr uint32_t kMostCandidateTries = 48;
constexpr size_t kMostCandidates = 8;
constexpr double kCandidateTolerance = 0.002;
constexpr uint64_t kBlendedForCamera = 50;

Mat4d ToMatrix(const Block& block, bool by_columns) {
  return MatrixBlock{0, by_columns}.Read(std::bit_cast<std::array<Float4, 4>>(block).data());
}

Block ToBlock(const Mat4d& matrix, bool by_columns) {
  std::array<Float4, 4> entries;
  MatrixBlock{0, by_columns}.Write(matrix, entries.data());
  return std::bit_cast<Block>(entries);
}

// The largest difference, and the first element that has it.
template <typename Array>
std::pair<double, size_t> LargestChange(const Array& a, const Array& b) {
  // Starts at zero with a strict comparison, so equal arrays give {0, 0} and a NaN difference is
  // passed over.
  std::pair<double, size_t> largest;
  for (size_t k = 0; k < a.size(); ++k) {
    const double change = std::abs(a[k] - b[k]);
    if (change > largest.first) largest = {change, k};
  }
  return largest;
}

double LargestMagnitude(const Block& block) { return LargestChange(block, Block{}).first; }

bool IsNewTick(const Block& current, const Block& block) {
  // The tolerance grows with the block: with a largest entry of 500 a change must exceed 0.05, and
  // for entries up to 1 it must exceed 0.0001.
  return LargestChange(current, block).first > 1e-4 * std::max(1.0, LargestMagnitude(block));
}

// Too far for one tick: a cut, or another object.
bool Jumps(const Block& from, const Block& to) {
  for (size_t row = 0; row < from.size(); row += 4) {
    const auto magnitude = [&](size_t k) { return std::max(std::abs(from[k]), std::abs(to[k])); };
    const float largest =
        std::max({magnitude(row), magnitude(row + 1), magnitude(row + 2), magnitude(row + 3)});
    for (size_t k = row; k < row + 4; ++k) {
      // An entry may move by a quarter of its own size plus a tenth of its row's largest, which
      // leaves room for small entries beside big ones. Alone in its row, 100 to 140 passes (40
      // against 49) and 100 to 160 is a jump (60 against 56). The negated test also makes a NaN a
      // jump.
      if (!(std::abs(to[k] - from[k]) <= 0.25 * magnitude(k) + 0.1 * largest)) return true;
    }
  }
  return false;
}

template <typename Array>
Array Mix(const Array& from, const Array& to, double factor) {
  Array mixed;
  for (size_t k = 0; k < mixed.size(); ++k) {
    mixed[k] = from[k] + (static_cast<double>(to[k]) - from[k]) * factor;
  }
  return mixed;
}

}  // namespace

TickInterpolation::TickInterpolation() : trace_(SwitchLevel("PMX_TICK_TRACE")) {}

void TickInterpolation::TickInterpolate(uint64_t key, uint64_t vertex_hash,
                                        const VertexConstants& constants, Float4* upload) {
  const std::optional<MatrixBlock> place = constants.FindPerspective();
  if (!place) {
    ++period_.no_matrix;
    if (trace_ == '3') TraceNoMatrix(vertex_hash, constants);
    return;
  }
  Block block;
  std::memcpy(block.data(), &constants.values[place->index], sizeof(block));
  const TickEntry& entry = TickBlock(key, block, *place);
  if (entry.blended) std::memcpy(&upload[place->index], entry.blended->data(), sizeof(block));
}

const TickInterpolation::TickEntry& TickInterpolation::TickBlock(uint64_t key, const Block& block,
                                                                 const MatrixBlock& place) {
  std::vector<TickEntry>& entries = tick_history_[key];
  // Further passes over an object must land exactly where its first did.
  for (const TickEntry& entry : entries) {
    // The comparison is with the bytes last given, not with `current`, which can lag behind by a
    // change too small for a tick. A repeated pass reuses the blend already made, and the entry's
    // time does not advance twice.
    if (entry.last_frame == frame_index_ && std::memcmp(&entry.drawn, &block, sizeof(block)) == 0) {
      blended_this_frame_ += entry.blended.has_value();
      return entry;
    }
  }

  TickEntry* continued = FindContinued(entries, block);
  if (continued && trace_ == '2') TraceChangedAgain(key, *continued, block, place.index);
  TickEntry& entry = continued ? *continued : StartEntry(entries, block);
  std::optional<Reason> refusal = continued ? Advance(entry, block) : kNew;
  if (!refusal) refusal = Blend(entry, place.by_columns);
  if (refusal) {
    ++period_.refused[*refusal];
    if (refusal == kNew || refusal == kJump) BlendWithCamera(entry, place.by_columns);
  } else if (blended_this_frame_++ == 0 && trace_ == '1') {
    TraceBlend(key, entry);
  }
  return entry;
}

// The nearest of the last frame's instances; a wrong one is caught as a jump.
TickInterpolation::TickEntry* TickInterpolation::FindContinued(std::vector<TickEntry>& entries,
                                                               const Block& block) const {
  TickEntry* nearest = nullptr;
  double least = 0;
  for (TickEntry& entry : entries) {
    // `Advance` and `StartEntry` stamp the current frame, so an entry taken by one instance is not
    // offered to the next one in the same frame.
    if (entry.last_frame != frame_index_ - 1) continue;
    double distance = 0;
    for (size_t k = 0; k < block.size(); ++k) distance += std::abs(block[k] - entry.current[k]);
    if (nearest && !(distance < least)) continue;
    nearest = &entry;
    least = distance;
  }
  return nearest;
}

TickInterpolation::TickEntry& TickInterpolation::StartEntry(std::vector<TickEntry>& entries,
                                                            const Block& block) const {
  const auto stale = std::ranges::find_if(entries, [this](const TickEntry& entry) {
    return frame_index_ - entry.last_frame > kEntryLifeFrames;
  });
  TickEntry& entry = stale == entries.end() ? entries.emplace_back() : *stale;
  // The assignment also resets the fields not named, so a reused slot keeps no previous tick or
  // blend of its former instance.
  return entry = {.current = block, .drawn = block, .last_frame = frame_index_};
}

std::optional<TickInterpolation::Reason> TickInterpolation::Advance(TickEntry& entry,
                                                                    const Block& block) const {
  entry.since_tick += frame_seconds_;
  entry.last_frame = frame_index_;
  entry.drawn = block;
  entry.blended.reset();
  // `current` stays as it is on a change below the tolerance, so slow drift adds up until it
  // counts as a tick.
  if (IsNewTick(entry.current, block)) {
    entry.held = std::exchange(entry.still_frames, 0) != 0;
    entry.previous = std::exchange(entry.current, block);
    // Carries over the time beyond the tick's length, so that the blend keeps an even pace: with
    // 10 ms frames, a tick seen at 40 ms starts at 6.7 ms, a factor of 0.2. After more than two
    // ticks' time the old phase is given up and it starts at 0.
    entry.since_tick =
        entry.since_tick > 2 * kTickSeconds ? 0 : std::max(entry.since_tick - kTickSeconds, 0.0);
  } else {
    ++entry.still_frames;
  }
  if (!entry.previous) return kNew;
  if (!entry.held) return kEveryFrame;
  if (entry.still_frames >= kStillFrames) return kStill;
  return std::nullopt;
}

std::optional<TickInterpolation::Reason> TickInterpolation::Blend(TickEntry& entry,
                                                                  bool by_columns) {
  // The time is 0 until the second `EndFrame`, as the first has nothing to measure from.
  if (frame_seconds_ <= 0 || frame_seconds_ > kLongestFrameSeconds) return kLowFrameRate;
  const double factor = entry.since_tick / kTickSeconds;
  if (factor >= 1) return kLate;
  if (Jumps(*entry.previous, entry.current)) return kJump;
  entry.blended = Mix(*entry.previous, entry.current, factor);
  if (!frame_factor_) frame_factor_ = factor;
  OfferCameraMove(entry, by_columns);
  return std::nullopt;
}

void TickInterpolation::OfferCameraMove(const TickEntry& entry, bool by_columns) {
  if (candidate_tries_ == kMostCandidateTries) return;
  ++candidate_tries_;
  Mat4d inverse;
  if (!Mat4dInvert(ToMatrix(entry.current, by_columns), inverse)) return;
  // For an object that stood still, its own transform cancels out of previous times inverse
  // current, and what is left depends only on the camera. Such objects therefore give nearly the
  // same matrix, while moving ones scatter.
  const Mat4d move = Mat4dMultiply(ToMatrix(*entry.previous, by_columns), inverse);
  for (TickCandidate& candidate : tick_candidates_) {
    if (LargestChange(candidate.reference, move).first >= kCandidateTolerance) continue;
    for (size_t k = 0; k < move.size(); ++k) candidate.sum[k] += move[k];
    ++candidate.count;
    return;
  }
  if (tick_candidates_.size() < kMostCandidates) tick_candidates_.push_back({move, move, 1});
}

std::optional<Mat4d> TickInterpolation::AgreedCameraMove() const {
  const auto best = std::ranges::max_element(tick_candidates_, {}, &TickCandidate::count);
  // One matrix alone may come from a moving object, so at least two must agree; otherwise the last
  // agreed move stands in, if there is one.
  if (best == tick_candidates_.end() || best->count < 2) return camera_delta_;
  Mat4d mean = best->sum;
  for (double& element : mean) element /= best->count;
  return mean;
}

// Without a history of its own, an object is taken to stand still, so that it stays in line with
// its blended neighbours.
void TickInterpolation::BlendWithCamera(TickEntry& entry, bool by_columns) {
  // The factor exists only after a blend in this frame, so the frame time has passed the check in
  // `Blend`; objects drawn before that stay as given.
  if (blended_last_frame_ < kBlendedForCamera || !frame_factor_) return;
  const std::optional<Mat4d> move = AgreedCameraMove();
  if (!move) return;
  // Mixing towards the identity gives the whole move at factor 0 and the given matrix at 1, the
  // same direction in which `Blend` goes from previous to current.
  entry.blended = ToBlock(
      Mat4dMultiply(Mix(*move, kMat4dIdentity, *frame_factor_), ToMatrix(entry.drawn, by_columns)),
      by_columns);
  ++period_.camera_blended;
}

void TickInterpolation::EndFrame() {
  const qor::Clock::time_point now = qor::Clock::now();
  frame_seconds_ = qor::ToSeconds(now - frame_clock_.value_or(now));
  frame_clock_ = now;

  // Must precede the clearing of the candidates; with no agreement it returns the old value, so
  // the move outlives such frames.
  camera_delta_ = AgreedCameraMove();
  tick_candidates_.clear();
  candidate_tries_ = 0;
  trace_count_ = 0;
  frame_factor_.reset();
  blended_last_frame_ = std::exchange(blended_this_frame_, 0);
  period_.blended += blended_last_frame_;
  // The index starts at 1, so the first period ends with the 600th frame. `EndPeriod` sees the
  // index already advanced.
  if (frame_index_++ % kPeriodFrames == 0) EndPeriod();
}

void TickInterpolation::EndPeriod() {
  size_t followed = 0;
  for (auto& [key, entries] : tick_history_) {
    std::erase_if(entries, [this](const TickEntry& entry) {
      return frame_index_ - entry.last_frame > kEntryLifeFrames;
    });
    followed += entries.size();
  }
  std::erase_if(tick_history_, [](const auto& object) { return object.second.empty(); });

  const Period n = std::exchange(period_, {});
  const auto mean = [](uint64_t count) { return static_cast<double>(count) / kPeriodFrames; };
  QOR_LOG_INFO(
      "[prismark] tick interpolation (D138): {:.1f} draws a frame blended between ticks; {} "
      "objects followed; per frame not blended: {:.1f} instances, {:.1f} new, {:.1f} changing "
      "every frame, {:.1f} still, {:.1f} at a low frame rate, {:.1f} a tick late, {:.1f} jumps; "
      "{:.1f} given the camera's blend; {:.1f} with no matrix found",
      mean(n.blended), followed, mean(n.refused[kInstances]), mean(n.refused[kNew]),
      mean(n.refused[kEveryFrame]), mean(n.refused[kStill]), mean(n.refused[kLowFrameRate]),
      mean(n.refused[kLate]), mean(n.refused[kJump]), mean(n.camera_blended), mean(n.no_matrix));
}

void TickInterpolation::TraceBlend(uint64_t key, const TickEntry& entry) const {
  const Block& out = *entry.blended;
  QOR_LOG_INFO(
      "[prismark] tick trace: frame {} key {:016x} f {:.3f} dt {:.1f} ms out {:.4f} {:.4f} {:.4f} "
      "{:.4f} prev {:.4f} cur {:.4f}",
      frame_index_, key, *frame_factor_, frame_seconds_ * 1000, out[3], out[7], out[11], out[15],
      (*entry.previous)[3], entry.current[3]);
}

void TickInterpolation::TraceChangedAgain(uint64_t key, const TickEntry& entry, const Block& block,
                                          uint32_t index) {
  constexpr uint32_t kMostLines = 8;
  // The count is tested last, so that only changes that qualify use up the frame's eight lines.
  if (entry.still_frames != 0 || !IsNewTick(entry.current, block) || trace_count_++ >= kMostLines) {
    return;
  }
  const auto [change, element] = LargestChange(entry.current, block);
  QOR_LOG_INFO(
      "[prismark] tick trace: frame {} key {:016x} changed again: largest change {:.7f} at entry "
      "{} (largest entry {:.3f}); block at register index {}",
      frame_index_, key, change, element, LargestMagnitude(block), index);
}

void TickInterpolation::TraceNoMatrix(uint64_t vertex_hash, const VertexConstants& constants) {
  constexpr size_t kMostShaders = 64;
  // The size is tested first, so the set stops growing at 64; a hash already in it is not reported
  // again.
  if (traced_shaders_.size() >= kMostShaders || !traced_shaders_.insert(vertex_hash).second) return;
  QOR_LOG_INFO(
      "[prismark] tick trace: vertex shader {:016x} draws with no perspective block in its {} "
      "registers (first c{})",
      vertex_hash, constants.size(), constants.empty() ? 0 : constants.registers[0]);
  for (uint32_t i = 0; i < std::min(constants.size(), 8u); ++i) {
    QOR_LOG_INFO("[prismark] tick trace:   c{} = {}", constants.registers[i],
                 fmt::format("{:.5f}", fmt::join(constants.values[i], " ")));
  }
}

}  // namespace prismark
