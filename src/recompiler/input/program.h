#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qor/ppc/image_info.h"
#include "recompiler/diagnostics.h"
#include "recompiler/input/config.h"

namespace recompiler {

// Something that guest code can call.
struct Routine {
  enum class Kind { kFunction, kMillicodeEntry, kImportThunk };

  AddressRange range;
  Kind kind;
  // The host symbol that callers use.
  std::string name;

  bool is_translated() const { return kind != Kind::kImportThunk; }
};

// A guest executable together with its configuration, checked against each other.
class Program {
 public:
  // The bytes of `executable` must outlive the program.
  static std::optional<Program> Create(std::span<const uint8_t> executable, Config config,
                                       Diagnostics& diagnostics);

  const Config& config() const { return config_; }
  // Without the function mappings, which exist only in the generated code.
  const qor::PPCImageInfo& image_info() const { return image_info_; }
  // Strictly ascending by address.
  const std::vector<Routine>& routines() const { return routines_; }

  // The routine that begins at `address`, or null.
  const Routine* FindRoutine(uint32_t address) const;
  // Empty outside the image.
  std::optional<uint32_t> ReadWord(uint32_t address) const;
  // The code addresses from `first` to `last` that occur as words outside the routines, ascending.
  std::span<const uint32_t> StoredCodeAddresses(uint32_t first, uint32_t last) const;
  bool IsDeviceAccess(uint32_t address) const;

 private:
  void CollectRoutines(uint32_t entry_point, Diagnostics& diagnostics);
  void AddMillicode(const std::string& first_entry, uint32_t address, Diagnostics& diagnostics);
  void CheckLayout(uint32_t entry_point, Diagnostics& diagnostics) const;
  void CollectStoredCodeAddresses();

  Config config_;
  qor::PPCImageInfo image_info_;
  std::span<const uint8_t> image_;
  std::vector<Routine> routines_;
  std::vector<uint32_t> stored_code_addresses_;
};

}  // namespace recompiler
