/*
 * Pairs each draw with the draw of the previous frame that is most likely the same object, and
 * returns that one's constants. Match records the draw, summarizes the constants that are its own,
 * and searches the previous frame's draws with the same key, first for an identical one, then for
 * the nearest. EndFrame works out which registers are shared by many draws, indexes the frame and
 * makes it the previous one. Summarize must run before any comparison, because it fills the list
 * of entries that the comparisons go through.
 */
#include "prismark/draw/motion/object_motion.h"

#include <fmt/format.h>
#include <xxhash.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "prismark/draw/timing.h"
#include "qor/logging/log.h"

namespace prismark {
namespace {

// Once a frame has spent this long, a key with many draws has only its likeliest ones compared.
constexpr uint64_t kFrameBudgetNs = 2'000'000;
constexpr size_t kLikeliest = 4;

// Compares bits, so a NaN equals itself and 0 differs from -0.
bool SameBytes(const Float4& a, const Float4& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

// Keeps the summaries finite; a single NaN or infinity would otherwise spoil every distance
// computed from them.
float Bounded(float value) { return std::isnan(value) ? 0 : std::clamp(value, -1e6f, 1e6f); }

template <typename Array>
float SumOfDifferences(const Array& a, const Array& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
  return static_cast<float>(sum);
}

}  // namespace

float ObjectMotion::Bounds::LeastDistance(const Bounds& other) const {
  if (count == 0 || count != other.count) return -1;
  // With fewer entries than samples, each entry is sampled several times.
  const uint32_t repeats = (samples.size() / 4 + count - 1) / count;
  // Both terms are lower bounds of the full distance, so the larger is the better one. Sums cannot
  // differ by more than their entries do in total. The samples are divided because an entry may be
  // counted repeatedly: with 3 entries, 8 samples take one up to (8 + 2) / 3 = 3 times.
  return std::max(SumOfDifferences(samples, other.samples) / repeats,
                  SumOfDifferences(sums, other.sums));
}

ObjectMotion::Counterpart ObjectMotion::Match(uint64_t key, const VertexConstants& constants) {
  const Stopwatch stopwatch;
  dump_.AddDraw(key, constants);
  NoteRegisters(constants);
  DrawRecord& draw = current_.draws.emplace_back(
      DrawRecord{key, static_cast<uint32_t>(current_.constants.size()), constants.size()});
  current_.constants.insert(current_.constants.end(), constants.values.begin(),
                            constants.values.end());
  current_.registers.insert(current_.registers.end(), constants.registers.begin(),
                            constants.registers.end());
  Summarize(constants, draw);

  const Counterpart counterpart = FindCounterpart(draw, constants.values.data());
  const uint64_t elapsed = stopwatch.nanoseconds();
  stats_.moved += counterpart.moved;
  stats_.match_ns += elapsed;
  match_ns_frame_ += elapsed;
  return counterpart;
}

void ObjectMotion::NoteRegisters(const VertexConstants& constants) {
  for (uint32_t i = 0; i < constants.size(); ++i) {
    const uint8_t number = constants.registers[i];
    if (set_count_[number]++ == 0) first_value_[number] = constants.values[i];
    if (!SameBytes(first_value_[number], constants.values[i])) changed_[number] = true;
  }
}

void ObjectMotion::Summarize(const VertexConstants& constants, DrawRecord& draw) {
  object_entries_.clear();
  object_constants_.clear();
  for (uint32_t i = 0; i < constants.size(); ++i) {
    // Shared registers, such as the camera's, would make every object seem to move. The set comes
    // from the end of an earlier frame.
    if (shared_[constants.registers[i]]) continue;
    object_entries_.push_back(i);
    object_constants_.push_back(constants.values[i]);
  }
  const uint32_t count = object_constants_.size();
  draw.hash = XXH3_64bits(object_constants_.data(), count * sizeof(Float4));
  Bounds& summary = draw.summary = {.count = count};
  // Sampling below would read from an empty list. Draws without entries of their own all have the
  // same hash, so they still match as unmoved.
  if (count == 0) return;
  for (uint32_t entry = 0; entry < count; ++entry) {
    // Splits the entries into four consecutive groups with a sum for each component: of 8 entries,
    // 0 and 1 go to the first group, 6 and 7 to the last.
    double* sums = &summary.sums[4 * (4 * entry / count)];
    for (const float value : object_constants_[entry]) *sums++ += Bounded(value);
  }
  for (uint32_t sample = 0; sample < 8; ++sample) {
    // Spreads eight samples evenly: 20 entries give 0, 2, 5, 7, 10, 12, 15 and 17.
    std::ranges::transform(object_constants_[sample * count / 8], &summary.samples[4 * sample],
                           Bounded);
  }
}

ObjectMotion::Counterpart ObjectMotion::FindCounterpart(const DrawRecord& draw,
                                                        const Float4* constants) {
  const auto found = std::ranges::equal_range(previous_.index, draw.key, {},
                                              &std::pair<uint64_t, uint32_t>::first);
  const Candidates candidates(found.begin(), found.end());
  if (candidates.empty()) return {};
  ++stats_.matched;
  stats_.compared += candidates.size();
  stats_.most = std::max<uint32_t>(stats_.most, candidates.size());

  for (const auto& [key, position] : candidates) {
    const DrawRecord& candidate = previous_.draws[position];
    // Constants are compared by position, which makes sense only for equal counts.
    if (candidate.count != draw.count) continue;
    const Float4* previous = previous_.ConstantsOf(candidate).values.data();
    // The hash is a quick filter and the bytes decide. The empty range 0 to 0 exempts no entry.
    if (candidate.hash == draw.hash && ChangedOnlyIn(previous, constants, 0, 0)) return {previous};
    // With a single candidate there is nothing to choose between, so it is accepted however far
    // away it is.
    if (candidates.size() == 1) return {previous, /*moved=*/true};
  }
  const Float4* nearest = FindNearest(draw, constants, candidates);
  return {nearest, /*moved=*/nearest != nullptr};
}

const Float4* ObjectMotion::FindNearest(const DrawRecord& draw, const Float4* constants,
                                        Candidates candidates) {
  // The time includes only the frame's earlier calls, as Match adds its own at the end.
  const bool limited = candidates.size() > kLikeliest && match_ns_frame_ > kFrameBudgetNs;
  scores_.clear();
  for (const auto& [key, position] : candidates) {
    const float score = draw.summary.LeastDistance(previous_.draws[position].summary);
    // A score of -1 marks a candidate that cannot be compared. When limited, it would sort first
    // and waste one of the four places; otherwise it may stay, as Try turns away a different
    // count.
    if (!limited || score >= 0) scores_.emplace_back(score, position);
  }
  // The likeliest go first, so that their distance rules out most of the others; the rest follow
  // in the order of the previous frame, which decides between equal distances.
  if (limited) {
    const size_t leading = std::min(kLikeliest, scores_.size());
    std::ranges::partial_sort(scores_, scores_.begin() + leading);
    scores_.resize(leading);
  } else {
    // Never the end iterator: without the limit every candidate has been scored, and there is at
    // least one. The rotation moves this one to the front and shifts those before it back by one.
    const auto likeliest = std::ranges::min_element(scores_);
    std::rotate(scores_.begin(), likeliest, std::next(likeliest));
  }
  stats_.ruled_out += candidates.size() - scores_.size();

  Best best;
  for (const auto& [score, position] : scores_) {
    // The score is a lower bound, so a candidate above the best distance cannot win. The margin
    // absorbs rounding: with a best of 10, only scores above 10.011 are skipped.
    if (!limited && score > 1.001 * best.distance + 0.001) {
      ++stats_.ruled_out;
    } else {
      Try(previous_.draws[position], draw, constants, best);
    }
  }
  return best.constants;
}

void ObjectMotion::Try(const DrawRecord& candidate, const DrawRecord& draw, const Float4* constants,
                       Best& best) const {
  constexpr float kLargestTerm = 1e30f;
  if (candidate.count != draw.count) return;
  const Float4* previous = previous_.ConstantsOf(candidate).values.data();
  double distance = 0;
  for (const uint32_t entry : object_entries_) {
    for (size_t i = 0; i < 4; ++i) {
      const float term = std::abs(previous[entry][i] - constants[entry][i]);
      // A NaN fails the comparison and counts as the largest term, so the sum stays finite and can
      // still be ranked.
      distance += term < kLargestTerm ? term : kLargestTerm;
    }
    // Gives up as soon as the candidate cannot win. Equality counts as losing, so the one tried
    // earlier is kept.
    if (distance >= best.distance) return;
  }
  best = {previous, distance};
}

bool ObjectMotion::ChangedOnlyIn(const Float4* a, const Float4* b, uint32_t first,
                                 uint32_t end) const {
  return std::ranges::all_of(object_entries_, [&](uint32_t entry) {
    return (entry >= first && entry < end) || SameBytes(a[entry], b[entry]);
  });
}

void ObjectMotion::EndFrame() {
  dump_.EndFrame(std::exchange(match_ns_frame_, 0) * 1e-6);
  // Has to precede the resets below, which clear the counts it reads, and the swap, since it
  // summarizes this frame's draws again. An empty frame keeps the previous set.
  if (!current_.draws.empty()) AdoptSharedRegisters(FindSharedRegisters());
  set_count_ = {};
  changed_.reset();

  for (uint32_t i = 0; i < current_.draws.size(); ++i) {
    current_.index.emplace_back(current_.draws[i].key, i);
  }
  // Sorts by key and then by position, as the binary search in FindCounterpart requires.
  std::ranges::sort(current_.index);
  // Pointers that Match returned lead into the old previous frame, whose storage is now cleared
  // for reuse, so they must not be used after this call.
  std::swap(current_, previous_);
  current_.draws.clear();
  current_.constants.clear();
  current_.registers.clear();
  current_.index.clear();
}

// Those that at least half of the draws, and two, set to one value: the camera, the lights.
std::bitset<ObjectMotion::kRegisters> ObjectMotion::FindSharedRegisters() const {
  std::bitset<kRegisters> shared;
  for (size_t i = 0; i < kRegisters; ++i) {
    // Without the minimum of two, a frame with a single draw would share all its registers and
    // leave the object none. Of 100 draws, 50 must set the register.
    shared[i] = !changed_[i] && set_count_[i] >= 2 && 2 * set_count_[i] >= current_.draws.size();
  }
  return shared;
}

void ObjectMotion::AdoptSharedRegisters(const std::bitset<kRegisters>& shared) {
  // With an unchanged set, the summaries made during the frame are still right.
  if (std::exchange(shared_, shared) == shared) return;
  // The next frame's summaries must be comparable with this one's.
  for (DrawRecord& draw : current_.draws) Summarize(current_.ConstantsOf(draw), draw);
  if (!shared_reports_.Take()) return;
  std::string list;
  for (size_t i = 0; i < kRegisters; ++i) {
    if (shared[i]) list += fmt::format(" c{}", i);
  }
  QOR_LOG_INFO("[prismark] object motion: the registers the main view shares:{}", list);
}

}  // namespace prismark
