// What one verification collects. Addresses are physical; "cpu" is the tracker's side and "gpu" the
// command processor's.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "prismark/capture/tracker/guest_address.h"
#include "prismark/profile/call.h"
#include "prismark/profile/guest_program.h"
#include "qor/graphics/guest/register_numbers.h"

namespace prismark::observer {

// The float, fetch, bool and loop constants.
inline constexpr qor::graphics::regno::Range kConstants{
    qor::graphics::regno::kFloatConstants.first,
    qor::graphics::regno::kLoopConstants.end() - qor::graphics::regno::kFloatConstants.first};

// The tracker's state after one draw call.
struct Snapshot {
  uint32_t sequence = 0;
  Call call{};
  uint32_t frame = 0;
  AddressRange packets{};
  bool truncated = false;
  // Those of the profile's register blocks, in its order.
  std::vector<uint32_t> block_registers;
  std::array<uint32_t, kConstants.count> constants{};
  // Vertex and pixel; may be null.
  std::array<const GuestProgram*, 2> programs{};

  uint32_t executions = 0;
  // The command processor's context registers and constants at the first execution.
  std::vector<uint32_t> first_execution;
};

// By the end of their packets.
using Snapshots = std::map<uint32_t, Snapshot>;

struct MismatchStat {
  uint32_t count = 0;
  // Of the first.
  uint32_t cpu = 0, gpu = 0, draw = 0;
};

// By the number of the register or constant.
using MismatchTable = std::map<uint32_t, MismatchStat>;

struct StageMismatches {
  MismatchTable float_constants;
  uint64_t constants_compared = 0;
  uint32_t program_draws = 0;
  uint32_t inline_program_draws = 0;
  // The first few pairs of hashes.
  std::set<std::pair<uint64_t, uint64_t>> program_pairs;
};

struct Mismatches {
  MismatchTable registers, vertex_fetches, texture_fetches, bools, loops;
  // Between two executions of one packet.
  MismatchTable tile_differences;
  // Vertex and pixel.
  std::array<StageMismatches, 2> stages;
  uint64_t unanalyzed = 0;
  // SQ_VS_CONST and SQ_PS_CONST.
  std::set<std::pair<uint32_t, uint32_t>> constant_windows;
  std::set<uint64_t> memexport_shaders;
  std::vector<std::string> examples;
};

// A draw packet without a snapshot.
struct Unmatched {
  uint32_t address = 0;
  uint32_t draw_initiator = 0, surface_info = 0, color_info = 0, depth_info = 0, mode_control = 0;
  uint64_t vertex_hash = 0, pixel_hash = 0;
  // The last packet of the captured frames before it.
  uint32_t window_draw = 0;
};

struct CallRange {
  uint32_t end;
  Call call;
};

// Where the command processor is, relative to the packets of the captured frames.
enum class Phase { kBefore, kInside, kAfter };

struct Executions {
  uint64_t matched = 0;
  // The first executions without a mismatch.
  uint64_t clean = 0;
};

struct Findings {
  uint32_t first_frame = 0, last_frame = 0;

  Snapshots snapshots, replayed;
  // What each captured call wrote, by its start.
  std::map<uint32_t, CallRange> ranges;
  uint64_t scanned_calls = 0, truncated_scans = 0, indirect_buffers = 0, literal_loads = 0;

  Phase phase = Phase::kBefore;
  uint64_t gpu_before = 0, gpu_draws = 0, gpu_after = 0, gpu_recorded = 0;
  Executions executions, replayed_executions;
  uint64_t replayed_unmatched = 0;
  // In the ring, and in buffers far from it.
  std::vector<Unmatched> unmatched, external;
  Mismatches mismatches;
};

}  // namespace prismark::observer
