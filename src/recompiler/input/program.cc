/*
 * Builds the recompiler's view of an executable: its image, its routines in address order and the
 * code addresses stored in its data. Program::Create parses the file, gathers the routines from
 * the configuration, checks the layout and only then scans the image. The order matters, since the
 * lookups search sorted lists by halves and the scan reads words without testing for failure.
 * Problems go to Diagnostics, and a failed check yields no Program.
 */
#include "recompiler/input/program.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "qor/base/byte_order.h"
#include "qor/ppc/executable.h"

namespace recompiler {
namespace {

constexpr uint32_t kImportThunkSize = 16;

// A millicode routine has an entry for each register that it moves. The entries fall through into
// each other and end in common instructions, so each is translated from its start to that end.
struct MillicodeRoutine {
  std::string_view family;
  uint32_t first_register;
  uint32_t last_register;
  uint32_t entry_size;
  uint32_t ending_size;
};

// A family may appear twice, once per register range, so the first register is needed to tell its
// rows apart.
constexpr MillicodeRoutine kMillicodeRoutines[] = {
    {"savegprlr", 14, 31, 4, 8}, {"restgprlr", 14, 31, 4, 12}, {"savefpr", 14, 31, 4, 4},
    {"restfpr", 14, 31, 4, 4},   {"savevmx", 14, 31, 8, 4},    {"savevmx", 64, 127, 8, 4},
    {"restvmx", 14, 31, 8, 4},   {"restvmx", 64, 127, 8, 4},
};

uint32_t StartOf(const Routine& routine) { return routine.range.address; }

// Expects the earlier routine to start no later than the other. Entries of one millicode routine
// share their end and may nest, but two with the same start still count as overlapping.
bool Overlap(const Routine& earlier, const Routine& later) {
  const bool entries_of_one_routine =
      earlier.kind == Routine::Kind::kMillicodeEntry && later.kind == earlier.kind &&
      later.range.address != earlier.range.address && later.range.end() == earlier.range.end();
  return later.range.address < earlier.range.end() && !entries_of_one_routine;
}

}  // namespace

std::optional<Program> Program::Create(std::span<const uint8_t> executable, Config config,
                                       Diagnostics& diagnostics) {
  std::string error;
  const std::optional<qor::ppc::Executable> parsed = qor::ppc::ParseExecutable(executable, error);
  if (!parsed) {
    diagnostics.Error("{}", error);
    return std::nullopt;
  }
  Program program;
  program.image_ = parsed->image;
  program.image_info_ = {.code_base = config.code.address,
                         .code_size = config.code.size,
                         .image_base = parsed->image_base,
                         .image_size = static_cast<uint32_t>(parsed->image.size()),
                         .executable_hash = parsed->file_hash};
  // The image details above read config, so it can be moved from only now.
  program.config_ = std::move(config);
  // IsDeviceAccess uses a binary search, which needs this order.
  std::ranges::sort(program.config_.device_accesses);
  program.CollectRoutines(parsed->entry_point, diagnostics);
  program.CheckLayout(parsed->entry_point, diagnostics);
  if (diagnostics.failed()) return std::nullopt;
  program.CollectStoredCodeAddresses();
  return program;
}

void Program::CollectRoutines(uint32_t entry_point, Diagnostics& diagnostics) {
  for (const AddressRange& range : config_.functions) {
    routines_.push_back(
        {range, Routine::Kind::kFunction,
         range.address == entry_point ? "xstart" : fmt::format("sub_{:08X}", range.address)});
  }
  for (const auto& [name, address] : config_.imports) {
    routines_.push_back(
        {{address, kImportThunkSize}, Routine::Kind::kImportThunk, "__imp__" + name});
  }
  for (const auto& [name, address] : config_.millicode) AddMillicode(name, address, diagnostics);
  // FindRoutine, CheckLayout and the scan for stored addresses all depend on routines being
  // ordered by start.
  std::ranges::stable_sort(routines_, {}, StartOf);
}

void Program::AddMillicode(const std::string& first_entry, uint32_t address,
                           Diagnostics& diagnostics) {
  const auto routine = std::ranges::find_if(kMillicodeRoutines, [&](const MillicodeRoutine& known) {
    // The configuration must name the routine's first entry: "savevmx_64" matches a row,
    // "savevmx_65" does not.
    return first_entry == fmt::format("{}_{}", known.family, known.first_register);
  });
  if (routine == std::end(kMillicodeRoutines)) {
    diagnostics.Error("{:08X}: unknown millicode routine {}", address, first_entry);
    return;
  }
  for (uint32_t number = routine->first_register; number <= routine->last_register; ++number) {
    const uint32_t entries_left = routine->last_register + 1 - number;
    // Each entry reaches to the common end. For savegprlr, entry 14 has 18 * 4 + 8 = 80 bytes;
    // entry 31 starts 68 bytes later and has 4 + 8 = 12, so both end at offset 80.
    routines_.push_back({{address, entries_left * routine->entry_size + routine->ending_size},
                         Routine::Kind::kMillicodeEntry,
                         fmt::format("__{}_{}", routine->family, number)});
    address += routine->entry_size;
  }
}

void Program::CheckLayout(uint32_t entry_point, Diagnostics& diagnostics) const {
  const AddressRange image{image_info_.image_base, image_info_.image_size};
  // Joining address and size with a bitwise or tests both for a multiple of four at once.
  if (!image.Contains(config_.code) || (config_.code.address | config_.code.size) % 4 != 0) {
    diagnostics.Error("{:08X}: the code is not whole words within the image", config_.code.address);
  }
  // The sum is done in 64 bits so that it cannot wrap past the 32-bit limit it is compared with.
  if (image.end() + uint64_t{image_info_.FunctionTableRange()} * 2 > UINT32_MAX) {
    diagnostics.Error("{:08X}: no room for the function table above the image", image.end());
  }
  const Routine* previous = nullptr;
  for (const Routine& routine : routines_) {
    const AddressRange& range = routine.range;
    if (range.size == 0 || (range.address | range.size) % 4 != 0 || !config_.code.Contains(range)) {
      diagnostics.Error("{:08X}: {} is not whole words within the code", range.address,
                        routine.name);
    }
    // Comparing neighbours is enough: while no pair overlaps, the ends never decrease along the
    // sorted list.
    if (previous != nullptr && Overlap(*previous, routine)) {
      diagnostics.Error("{:08X}: {} overlaps {}", range.address, routine.name, previous->name);
    }
    previous = &routine;
  }
  const Routine* start = FindRoutine(entry_point);
  if (start == nullptr || start->kind != Routine::Kind::kFunction) {
    diagnostics.Error("{:08X}: the entry point is not the start of a function", entry_point);
  }
  for (const uint32_t address : config_.device_accesses) {
    if (address % 4 != 0 || !config_.code.Contains(address)) {
      diagnostics.Error("{:08X}: the device access is not an instruction of the code", address);
    }
  }
}

// Scans the words outside the routines, so instructions are not mistaken for addresses. An aligned
// word whose value lies within the code counts, whatever the program uses it for.
void Program::CollectStoredCodeAddresses() {
  std::set<uint32_t> found;
  uint64_t address = image_info_.image_base;
  // The position is shared between calls. A call whose end is already behind it does nothing, as
  // with nested millicode entries.
  const auto scan_to = [&](uint64_t end) {
    for (; address + 4 <= end; address += 4) {
      // The result is used unchecked, so the scan must stay within the image.
      const uint32_t word = *ReadWord(address);
      if (word % 4 == 0 && config_.code.Contains(word)) found.insert(word);
    }
  };
  for (const Routine& routine : routines_) {
    scan_to(routine.range.address);
    address = routine.range.end();
  }
  scan_to(image_info_.FunctionTableAddress());
  // The set has removed duplicates and sorted the addresses, as StoredCodeAddresses needs.
  stored_code_addresses_.assign(found.begin(), found.end());
}

std::span<const uint32_t> Program::StoredCodeAddresses(uint32_t first, uint32_t last) const {
  const auto begin = std::ranges::lower_bound(stored_code_addresses_, first);
  // Both bounds are inclusive: of 0x100, 0x104 and 0x200, the range 0x104 to 0x200 gives the last
  // two. The span points into this Program's own list.
  return {begin, std::upper_bound(begin, stored_code_addresses_.end(), last)};
}

const Routine* Program::FindRoutine(uint32_t address) const {
  const auto found = std::ranges::lower_bound(routines_, address, {}, StartOf);
  // Only an exact start matches; an address inside a routine gives null.
  return found != routines_.end() && found->range.address == address ? &*found : nullptr;
}

std::optional<uint32_t> Program::ReadWord(uint32_t address) const {
  // An address below the image wraps to a large offset. Keeping it in 64 bits stops the addition
  // below from wrapping back: 0xFFFFFFFC + 4 stays above the image size.
  const uint64_t offset = address - image_info_.image_base;
  if (offset + 4 > image_.size()) return std::nullopt;
  return qor::LoadBE<uint32_t>(image_.data() + offset);
}

bool Program::IsDeviceAccess(uint32_t address) const {
  return std::ranges::binary_search(config_.device_accesses, address);
}

}  // namespace recompiler
