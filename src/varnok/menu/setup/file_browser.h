// The setup's own file browser: the listing of a folder and the places to start from, apart from
// the drawing in "browser_page.cc". UI thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "varnok/kit/buttons.h"

namespace varnok::menu {

class GameMenu;
struct Frame;
struct Input;

struct BrowseEntry {
  // Without the folder; ".." for the one above.
  std::string name;
  bool is_dir = false;
  // In bytes; 0 for folders.
  uint64_t size = 0;
};

inline constexpr size_t kBrowseMaxEntries = 4000;

struct FileBrowser {
  bool browse_open = false;
  std::filesystem::path browse_folder;
  // "..", unless the folder is a root; then the folders, then the files.
  std::vector<BrowseEntry> browse_entries;
  int browse_row = 0;
  // The first row that shows.
  int browse_top = 0;
  // The place last chosen, from which the bumpers go on.
  int browse_place = 0;
  // Empty when the last listing worked.
  std::string browse_message;
};

struct Place {
  std::string label;
  std::filesystem::path path;
};

// Home, Downloads, Desktop, the removable drives and the whole computer, those that are there.
std::vector<Place> BrowsePlaces();

// The visible folders and files, each group sorted; at most `kBrowseMaxEntries` of them. Empty,
// with the system's reason in `error`, when the folder cannot be read.
std::optional<std::vector<BrowseEntry>> ListFolder(const std::filesystem::path& folder,
                                                   std::error_code& error);
// Lists the folder into the browser. One that cannot be read keeps the old listing, and shows and
// logs why.
void BrowseLoad(FileBrowser& browser, const std::filesystem::path& folder);
// Lists the folder that the browser opens at: the remembered one, when it is a folder; else the
// home folder, when there is one; else the root. A remembered folder that cannot be read gives way
// to the nearest folder above it that can, below the root, which comes last; the line under the
// list says why.
void BrowseStart(FileBrowser& browser, const std::filesystem::path& remembered,
                 const std::optional<std::filesystem::path>& home);
// Whether the path is its own root, which has nothing above it.
bool IsRootFolder(const std::filesystem::path& folder);

// "1.0 GB", "12 MB" or "3 KB".
std::string SizeText(uint64_t size);

// Whether the text can be a value of the settings file, whose lines it must not break. A folder
// whose name holds a line break is used for this run only.
bool StorableSetting(std::string_view text);

// The sheet's help, which names the buttons as the prompt strip below it shows them in that style.
std::string BrowseHelp(kit::Style style);

// Draws the browser and follows the frame's input. True when the player picked something: a file,
// or the folder that shows.
bool BrowseDraw(Frame& frame, Input input, std::filesystem::path& picked);

}  // namespace varnok::menu
