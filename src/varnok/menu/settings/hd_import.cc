/*
 * Brings a picked HD texture pack into the user's folder while the menu keeps running.
 * ImportHdPack opens the picker, whose answer just leaves a path in the shared record;
 * WatchHdPicker has to be called again and again to find it there, restore the fullscreen mode and
 * start the copy on a thread of its own. That thread reports through the same record, which
 * HdImportStatus and TakeHdImportDone read. The picker's callback and the thread each hold a share
 * of the record, so it lasts as long as either needs it.
 */
#include "varnok/menu/settings/hd_import.h"

#include <algorithm>
#include <array>
#include <thread>

#include "prismark/draw/hd/hd_pack.h"
#include "qor/base/file.h"
#include "qor/base/text.h"
#include "qor/logging/log.h"
#include "qor/ui/window.h"
#include "varnok/app/info/folders.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/settings/screen.h"
#include "varnok/menu/settings/settings_page.h"

namespace varnok::menu {
namespace {

namespace fs = std::filesystem;

// 8 MiB, which bounds the memory of a copy however large the pack is.
constexpr size_t kBlockSize = 8 << 20;

constexpr std::string_view MessageOf(HdCopyResult result) {
  switch (result) {
    case HdCopyResult::kImported:
      return "Imported: on at the next start";
    case HdCopyResult::kNotAPack:
      return "Not an HD texture pack";
    default:
      return "Could not copy it";
  }
}

bool HasPackMagic(const qor::InputFile& file) {
  std::array<uint8_t, prismark::HdPack::kMagic.size()> magic;
  // A file shorter than the magic yields fewer bytes and fails the first test, so the unfilled
  // array is not compared.
  return file.ReadAt(0, magic) == magic.size() && qor::AsText(magic) == prismark::HdPack::kMagic;
}

void RunImport(HdImport& record, const fs::path& source, const fs::path& destination) {
  const HdCopyResult result =
      CopyHdPack(source, destination, [&](int percent) { record.progress = percent; });
  if (result == HdCopyResult::kImported) {
    QOR_LOG_INFO("VN settings: HD texture pack imported from {} ({} MB)", source.string(),
                 qor::FileSize(destination).value_or(0) >> 20);
    record.done = true;
  } else {
    QOR_LOG_WARN("VN settings: HD texture pack from {}: {}", source.string(), MessageOf(result));
  }
  // Message and progress change under one lock, so HdImportStatus can't see the copy ended with
  // the old message. The -1 also lets ImportHdPack start again.
  std::lock_guard lock(record.lock);
  record.message = MessageOf(result);
  record.progress = -1;
}

void BeginCopy(std::shared_ptr<HdImport> record, fs::path source, fs::path destination) {
  {
    std::lock_guard lock(record->lock);
    record->message.clear();
    // Set before the thread starts, so that a further ImportHdPack is refused from this moment on.
    record->progress = 0;
  }
  // The captures are copies, because the detached thread outlives this call and nothing joins it.
  std::thread([=] { RunImport(*record, source, destination); }).detach();
}

bool IsExclusiveFullscreen(const GameMenu& menu) {
  const qor::ui::Window* window = menu.window();
  return window && window->IsFullscreen() &&
         ParseDisplayMode(menu.settings.View("fullscreen_mode"));
}

std::optional<fs::path> TakePicked(HdImport& record) {
  std::lock_guard lock(record.lock);
  // Nullopt means that the dialog has not answered, an empty path that it closed without a choice.
  // The exchange hands an answer out once.
  return std::exchange(record.picked, std::nullopt);
}

}  // namespace

HdCopyResult CopyHdPack(const fs::path& source, const fs::path& destination,
                        const std::function<void(int)>& progress) {
  const auto input = qor::InputFile::Open(source);
  // The check comes before any folder or file is made, so a wrong file leaves nothing behind.
  if (!input || !HasPackMagic(*input)) return HdCopyResult::kNotAPack;

  qor::CreateFolders(destination.parent_path());
  qor::AtomicFile output(destination, ".part");
  const auto block = std::make_unique_for_overwrite<uint8_t[]>(kBlockSize);
  for (uint64_t copied = 0; copied < input->size();) {
    const size_t wanted = std::min<uint64_t>(kBlockSize, input->size() - copied);
    const size_t size = input->ReadAt(copied, {block.get(), wanted});
    // A read of zero bytes counts as a failure; without that test, a file that shrinks during the
    // copy would keep the loop running forever.
    if (size == 0 || !output.Write({block.get(), size})) return HdCopyResult::kFailed;
    copied += size;
    // Held at 99 because Commit is still to come: a pack of 20 MiB reports 40, 80 and 99.
    progress(static_cast<int>(std::min<uint64_t>(copied * 100 / input->size(), 99)));
  }
  return output.Commit() ? HdCopyResult::kImported : HdCopyResult::kFailed;
}

void ImportHdPack(GameMenu& menu) {
  HdImporter& importer = menu.State<HdImporter>();
  // One import at a time: `picking` covers the open dialog, and progress from 0 up covers the
  // copy.
  if (importer.picking || importer.hd_import->progress >= 0) return;
  importer.picking = true;
  importer.stepped_down = IsExclusiveFullscreen(menu);
  if (importer.stepped_down) ApplyFullscreenMode(menu.window(), ChosenMonitor(menu), "desktop");
  // The answer may come on another thread, so it touches nothing but the record, and that under
  // its lock.
  importer.picker(menu.window(), [record = importer.hd_import](fs::path file) {
    std::lock_guard lock(record->lock);
    record->picked = std::move(file);
  });
}

void WatchHdPicker(GameMenu& menu) {
  HdImporter& importer = menu.State<HdImporter>();
  if (!importer.picking) return;
  const std::optional<fs::path> file = TakePicked(*importer.hd_import);
  // No answer yet: `picking` stays set and the next call looks again.
  if (!file) return;
  importer.picking = false;
  if (importer.stepped_down) ApplySavedFullscreenMode(menu);
  QOR_LOG_INFO(
      "VN launcher: a file picker closed ({}{})", file->empty() ? "nothing picked" : "picked",
      importer.stepped_down ? "; Fullscreen stepped down to Borderless while it was open" : "");
  if (!file->empty()) BeginCopy(importer.hd_import, *file, HdPackPath(menu.UserDir()));
}

bool TakeHdImportDone(GameMenu& menu) {
  // Reading clears the flag, so each finished import is reported once.
  return menu.State<HdImporter>().hd_import->done.exchange(false);
}

std::string HdImportStatus(GameMenu& menu) {
  HdImport& record = *menu.State<HdImporter>().hd_import;
  std::lock_guard lock(record.lock);
  const int progress = record.progress;
  return progress >= 0 ? fmt::format("Copying {}%", progress) : record.message;
}

std::optional<uint64_t> ImportedHdPackSize(GameMenu& menu, std::string_view status) {
  constexpr auto kLookEvery = std::chrono::seconds(1);
  HdImporter& importer = menu.State<HdImporter>();
  const qor::Clock::time_point now = qor::Clock::now();
  // The disk is asked at most once a second while the status stays the same. A changed status,
  // such as the end of a copy, forces a look at once.
  if (!importer.pack_size_at || now - *importer.pack_size_at >= kLookEvery ||
      status != importer.pack_size_status) {
    importer.pack_size = qor::FileSize(HdPackPath(menu.UserDir()));
    importer.pack_size_at = now;
    importer.pack_size_status = status;
  }
  return importer.pack_size;
}

}  // namespace varnok::menu
