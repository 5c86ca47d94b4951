/*
 * Turns the findings of one verification into log lines: first the counts, then the draw packets
 * without a match, then those from buffers outside the ring, and last the differences in state.
 * Draws are described as text and tallied by that text, so equal ones share a line with a count.
 * Long mismatch tables are cut to their most frequent entries. Nothing here changes the findings.
 */
#include "prismark/diagnostics/verify/report.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "prismark/diagnostics/verify/compare.h"
#include "prismark/diagnostics/verify/register_names.h"
#include "qor/graphics/guest/registers.h"
#include "qor/graphics/guest/words.h"
#include "qor/logging/log.h"

namespace prismark::observer {
namespace {

using namespace qor::graphics;

using Namer = std::function<std::string(uint32_t key)>;
// How often each description occurs.
using Tally = std::map<std::string, uint32_t>;

// The message is formatted first and then passed as an argument, so braces inside its text are not
// taken for placeholders.
template <typename... Arguments>
void Line(fmt::format_string<Arguments...> format, Arguments&&... arguments) {
  QOR_LOG_INFO("[prismark] verify: {}", fmt::format(format, std::forward<Arguments>(arguments)...));
}

// Each item, or each pair's two halves, through the format.
std::string Each(std::string_view format, const auto& items) {
  // With " {}x:{}", the pairs (1, 200) and (4, 30) become " 1x:200 4x:30". The format is only
  // checked when it runs, so its placeholders must fit the item type.
  std::string text;
  for (const auto& item : items) {
    if constexpr (requires { item.second; }) {
      text += fmt::format(fmt::runtime(format), item.first, item.second);
    } else {
      text += fmt::format(fmt::runtime(format), item);
    }
  }
  return text;
}

// The space stands in for the one with which each item's format begins, as the callers' messages
// end in a colon.
std::string OrNone(std::string text) { return text.empty() ? " none" : text; }

// An empty whole gives 0 instead of a division by zero. The 100.0 comes first to make the
// arithmetic floating point: 3 of 8 is 37.5.
double Percent(uint64_t part, uint64_t whole) { return whole ? 100.0 * part / whole : 0; }

// Key 12 with the prefix "c" gives "c12". The lambda keeps only the pointer, so the prefix must
// outlive it, as a literal does.
Namer Numbered(const char* prefix) {
  return [prefix](uint32_t key) { return prefix + std::to_string(key); };
}

// The most frequent entries.
std::string Top(const MismatchTable& table, size_t limit, const Namer& namer) {
  std::vector<std::pair<uint32_t, MismatchStat>> entries(table.begin(), table.end());
  // Sorts a copy by count, highest first; entries with equal counts keep the table's order.
  std::ranges::stable_sort(entries, std::greater(), [](auto& entry) { return entry.second.count; });
  // The minimum matters, as resizing past the end would add empty entries to a short table.
  entries.resize(std::min(limit, entries.size()));
  std::string text;
  for (const auto& [key, stat] : entries) {
    text += fmt::format("\n    {} x{} (e.g. #{} cpu={:#x} gpu={:#x})", namer(key), stat.count,
                        stat.draw, stat.cpu, stat.gpu);
  }
  // 30 entries with a limit of 24 end in "... 6 more".
  if (table.size() > limit) text += fmt::format("\n    ... {} more", table.size() - limit);
  return OrNone(text);
}

// Ranges are keyed by their start, so the one before the first later start is the only candidate,
// and its end is exclusive: a range 0x1000..0x1040 covers 0x1020 but not 0x1040. Null when no
// captured call wrote there; callers must handle that.
const char* WriterOf(const Findings& findings, uint32_t address) {
  const auto after = findings.ranges.upper_bound(address);
  if (after == findings.ranges.begin() || address >= std::prev(after)->second.end) return nullptr;
  return CallName(std::prev(after)->second.call);
}

// Serves as part of a tally key, so two packets share a line only if all these values agree. The
// surface, colour and depth words stay raw.
std::string DrawState(const Unmatched& packet) {
  const auto initiator = FromWord<reg::VGT_DRAW_INITIATOR>(packet.draw_initiator);
  return fmt::format(
      "prim {} count {} surface {:#x} color {:#x} depth {:#x} mode {}",
      static_cast<uint32_t>(initiator.prim_type), uint32_t{initiator.num_indices},
      packet.surface_info, packet.color_info, packet.depth_info,
      static_cast<uint32_t>(FromWord<reg::RB_MODECONTROL>(packet.mode_control).edram_mode));
}

void ReportCounts(const Findings& f) {
  std::map<Call, uint32_t> by_call;
  std::map<uint32_t, uint32_t> by_executions;
  uint64_t executed = 0;
  for (const auto& [end, snapshot] : f.snapshots) {
    ++by_call[snapshot.call];
    ++by_executions[snapshot.executions];
    // Counts the draw calls that the GPU ran at least once. They are the base of the percentage
    // below, so calls whose packets were never met do not lower it.
    executed += snapshot.executions != 0;
  }
  std::string calls;
  for (const auto& [call, count] : by_call) calls += fmt::format(" {}={}", CallName(call), count);
  Line("frames {}..{}: CPU draw calls {}:{}; executions per call:{}", f.first_frame, f.last_frame,
       f.snapshots.size(), calls, Each(" {}x:{}", by_executions));

  const Executions& replayed = f.replayed_executions;
  Line(
      "recorded command buffers: {} draws replayed by the tracker; the GPU ran {} draw packets "
      "from "
      "them, {} matched to a replayed draw, {} of those fully match ({:.1f} %), {} not matched",
      f.replayed.size(), f.gpu_recorded, replayed.matched, replayed.clean,
      Percent(replayed.clean, replayed.matched), f.replayed_unmatched);
  // The window counts as finished only if a packet of another frame was met after its own packets;
  // see Verification::OnOtherFramesPacket.
  Line(
      "GPU draw packets of the verified frames {} (the GPU {} them; before: {}, after: {}): {} "
      "matched to a D3D draw call; {} of {} draw calls fully match the rebuilt state ({:.1f} %); "
      "{} "
      "packets not matched; shaders without analysis: {}",
      f.gpu_draws, f.phase == Phase::kAfter ? "finished" : "did NOT finish", f.gpu_before,
      f.gpu_after, f.executions.matched, f.executions.clean, executed,
      Percent(f.executions.clean, executed), f.unmatched.size(), f.mismatches.unanalyzed);
  Line("packets read: {} calls ({} not fully), {} indirect buffers, {} literal vec4 loads",
       f.scanned_calls, f.truncated_scans, f.indirect_buffers, f.literal_loads);
}

void ReportUnmatched(const Findings& findings) {
  constexpr size_t kMostAddresses = 16;
  Tally tally;
  std::vector<uint32_t> strays;
  for (const Unmatched& packet : findings.unmatched) {
    if (const char* writer = WriterOf(findings, packet.address)) {
      ++tally[fmt::format("{} ({})", writer, DrawState(packet))];
      continue;
    }
    // All strays share one tally entry, which counts them in full; only the list of their
    // addresses is capped.
    ++tally["written outside any hooked call"];
    if (strays.size() < kMostAddresses) strays.push_back(packet.address);
  }
  Line("unmatched draw packets by the call that wrote them:{}",
       OrNone(Each("\n    {} x{}", tally)));
  if (strays.empty()) return;
  Line("  draw packets written outside any hooked call, first addresses:{}",
       Each(" {:#x}", strays));
}

void ReportExternal(const Findings& findings) {
  constexpr uint32_t kPageSize = 4096;
  Tally tally;
  for (const Unmatched& packet : findings.external) {
    // Such a packet has no writer of its own, so it is placed by the last ring packet met before
    // it. "?" means that no captured call wrote that one.
    const char* const writer = WriterOf(findings, packet.window_draw);
    // The address is rounded down to its page, 0x12345 to 0x12000, so that like draws from one
    // buffer fall together instead of each getting a line.
    ++tally[fmt::format("after {}: at {:#x}.. {} vs {:016x} ps {:016x}", writer ? writer : "?",
                        packet.address - packet.address % kPageSize, DrawState(packet),
                        packet.vertex_hash, packet.pixel_hash)];
  }
  Line("draw packets from buffers outside the command buffer ring: {}{}", findings.external.size(),
       Each("\n    {} x{}", tally));
}

void ReportFloats(const char* stage, const StageMismatches& found) {
  Line("{} float constant mismatches ({} compared):{}", stage, found.constants_compared,
       Top(found.float_constants, 16, Numbered("c")));
}

// The pairs of hashes show which programs were confused with which; the counts alone would not.
void ReportPrograms(const char* stage, const StageMismatches& found) {
  Line(
      "{} program mismatches (tracker's microcode vs the command processor's): {} draws, {} with "
      "an "
      "inline program; tracker/CP hashes:{}",
      stage, found.program_draws, found.inline_program_draws,
      OrNone(Each(" {:016x}/{:016x}", found.program_pairs)));
}

// Stage 0 is the vertex shader and stage 1 the pixel shader. The numbers passed to Top limit each
// table's lines, not what was counted.
void ReportMismatches(const Mismatches& found) {
  Line("render state mismatches:{}", Top(found.registers, 24, RegisterName));
  Line("vertex fetch mismatches (constants the VS reads):{}",
       Top(found.vertex_fetches, 12, Numbered("vfetch")));
  Line("texture fetch slot differences (all slots, read or not):{}",
       Top(found.texture_fetches, 12, Numbered("tfetch")));
  ReportFloats("VS", found.stages[0]);
  ReportFloats("PS", found.stages[1]);
  ReportPrograms("vertex", found.stages[0]);
  ReportPrograms("pixel", found.stages[1]);
  Line("bool constant mismatches:{}", Top(found.bools, 8, Numbered("b")));
  Line("loop constant mismatches:{}", Top(found.loops, 8, Numbered("i")));
  Line("SQ_VS_CONST / SQ_PS_CONST seen:{}", Each(" (VS {:#x}, PS {:#x})", found.constant_windows));
  Line("registers that differ between executions of the same packet (tiles):{}",
       Top(found.tile_differences, 32, RegisterName));
  Line("shaders with memexport:{}", OrNone(Each(" {:016x}", found.memexport_shaders)));
  for (const std::string& example : found.examples) Line("  first mismatch of {}", example);
}

}  // namespace

// Takes the findings as they stand, so the caller must keep them from changing meanwhile.
void Report(const Findings& findings) {
  ReportCounts(findings);
  ReportUnmatched(findings);
  ReportExternal(findings);
  ReportMismatches(findings.mismatches);
}

}  // namespace prismark::observer
