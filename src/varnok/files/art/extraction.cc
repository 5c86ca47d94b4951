/*
 * Finds out which pieces of game art are missing and makes them, on a detached thread or on the
 * caller's. The constructor of ExtractionJob does all the checking and queues a bound call for
 * each missing output; Run then works through the queue. The menu art reads the start-up cards
 * back from the output folder, so its step has to stay behind the start-up art.
 */
#include "varnok/files/art/extraction.h"

#include <fmt/format.h>

#include <array>
#include <functional>
#include <thread>
#include <vector>

#include "qor/base/file.h"
#include "varnok/app/info/folders.h"
#include "varnok/files/art/steps.h"
#include "varnok/kit/game_font/font_cache.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using namespace art;

// The short name goes into the picture's file name, the level is the game's own folder name.
struct MapNames {
  const char* short_name;
  const char* level;
};

constexpr std::array kMaps{MapNames{"wake", "wake_island_s"}, MapNames{"iwo", "iwo_jima_s"},
                           MapNames{"guadalcanal", "guadal_canal"}, MapNames{"coral", "coral_sea"}};

// The steps whose outputs are missing, in the order in which they run.
class ExtractionJob {
 public:
  // std::bind_front copies the paths and folders into each step, so the job may outlive the
  // Folders it was built from.
  explicit ExtractionJob(const Folders& folders) {
    const fs::path &game = folders.game, &output = folders.output;
    AddFile(output / kPlantFileName, std::bind_front(MakeVegetation, game));
    for (const auto& [name, level] : kMaps) {
      AddFile(output / fmt::format("maps/{}.png", name),
              std::bind_front(MakeMapPicture, game, name, level));
    }
    for (const auto& [name, level] : kMaps) {
      AddFile(output / fmt::format("minimap/{}.png", level),
              std::bind_front(MakeMinimap, game, level));
    }
    AddFile(output / "minimap" / MapIconsFileName(), std::bind_front(MakeMapIcons, game));

    const fs::path studio_picture = ExecutableDir() / "data/startup/zarn_studios.png";
    if (!HasStartupArt(folders, studio_picture)) {
      steps_.push_back(std::bind_front(ExtractStartupArt, folders, studio_picture));
    }
    AddFile(output / "music/menu.wav", std::bind_front(MakeMenuMusic, game));
    if (!HasMenuArt(folders)) steps_.push_back(std::bind_front(ExtractMenuArt, folders));

    const fs::path cache = output.parent_path();
    if (!VnFontsPrepared(cache)) {
      steps_.push_back(std::bind_front(VnFontPrepare, game, cache));
    }
  }

  bool empty() const { return steps_.empty(); }

  void Run() const {
    for (const std::function<void()>& step : steps_) step();
  }

 private:
  void AddFile(const fs::path& file, std::function<void(const fs::path&)> make) {
    // Being there is enough, the contents are not looked at. When a maker changes what it writes,
    // the file needs a new name or players keep the old one.
    if (qor::IsFile(file)) return;
    steps_.push_back([file, make = std::move(make)] {
      qor::CreateFolders(file.parent_path());
      make(file);
    });
  }

  std::vector<std::function<void()>> steps_;
};

}  // namespace

void ExtractGameArt(const fs::path& game_dir, const fs::path& output_dir) {
  ExtractionJob job({game_dir, output_dir});
  // The thread gets the job by move and owns its steps, so nothing here has to stay alive after
  // the return.
  if (!job.empty()) std::thread(&ExtractionJob::Run, std::move(job)).detach();
}

bool ExtractGameArtNow(const fs::path& game_dir, const fs::path& output_dir) {
  const ExtractionJob job({game_dir, output_dir});
  job.Run();
  return !job.empty();
}

}  // namespace varnok
