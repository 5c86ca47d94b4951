// Brings an HD texture pack that the player picks to the place where the next start looks for it.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "qor/base/clock.h"
#include "varnok/menu/settings/file_picker.h"

namespace varnok::menu {

class GameMenu;

enum class HdCopyResult { kImported, kNotAPack, kFailed };

// Leaves an older pack in place, and nothing beside it, unless all of the new one arrives.
// `progress` gets 0 to 99 after each block. Any thread.
HdCopyResult CopyHdPack(const std::filesystem::path& source,
                        const std::filesystem::path& destination,
                        const std::function<void(int)>& progress);

// What the menu shares with the picker's and the copy's threads.
struct HdImport {
  // In percent; -1 while no copy runs.
  std::atomic<int> progress = -1;
  std::atomic<bool> done = false;

  // Guards the rest.
  std::mutex lock;
  std::string message;
  // The picker's answer, until the menu takes it.
  std::optional<std::filesystem::path> picked;
};

// UI thread only, like the functions below.
struct HdImporter {
  std::function<void(qor::ui::Window*, PickerAnswer)> picker = PickHdPackFile;
  const std::shared_ptr<HdImport> hd_import = std::make_shared<HdImport>();
  bool picking = false;
  // The window has left its exclusive mode so that the picker can show over it.
  bool stepped_down = false;

  // The imported pack's size as last looked at, with the time and the import's status then.
  std::optional<uint64_t> pack_size;
  std::optional<qor::Clock::time_point> pack_size_at;
  std::string pack_size_status;
};

// Opens the picker, unless it is open or a copy runs.
void ImportHdPack(GameMenu& menu);
// The copy's progress, else how the last one ended; empty before the first.
std::string HdImportStatus(GameMenu& menu);
// The size of the imported pack, if there is one. The rows ask in every frame, so it looks at the
// file again only when a second has passed or the import's `status` has changed.
std::optional<uint64_t> ImportedHdPackSize(GameMenu& menu, std::string_view status);

}  // namespace varnok::menu
