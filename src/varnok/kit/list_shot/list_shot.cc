/*
 * Holds the current capture of each list and decides when a new one replaces it. Pixels, from the
 * caller or a kept file, are analysed, given room in the atlas and only then stored, so a failure
 * at any step leaves the old capture in place. The folder has to be set before a kept file can be
 * loaded, and loading is meant to be called repeatedly until the atlas has room.
 */
#include "varnok/kit/list_shot/list_shot.h"

#include <algorithm>
#include <string>

#include "qor/base/binary_reader.h"
#include "qor/base/file.h"
#include "qor/logging/log.h"
#include "varnok/kit/list_shot/shot.h"

namespace varnok {
namespace list_shot {
namespace {

constexpr uint32_t kLargestSide = 16384;
constexpr int kMostTries = 60;
constexpr int kMostAtlasComplaints = 3;

struct WindowCopy {
  int width;
  int height;
  std::vector<uint8_t> rgba;
};

struct ListState {
  std::optional<Shot> shot;
  bool file_read = false;
  // Waits for an atlas that has room.
  std::optional<WindowCopy> kept;
  int tries = 0;
};

std::filesystem::path g_folder;
std::array<ListState, kPlaces.size()> g_lists;

// The file is six little-endian 32-bit numbers, the sizes of the window, the display and the list,
// followed by the list's pixels alone, four bytes each, row by row.
std::optional<WindowCopy> ParseKeptCopy(int list, std::span<const uint8_t> file, ImVec2 display) {
  qor::BinaryReader reader(file, std::endian::little);
  const uint32_t width = reader.U32(), height = reader.U32();
  const int32_t taken_width = reader.U32(), taken_height = reader.U32();
  const int32_t list_width = reader.U32(), list_height = reader.U32();
  if (!reader.ok()) return std::nullopt;
  const int display_width = display.x, display_height = display.y;
  // The sides are unsigned, so a zero wraps round to the largest value and is refused by the same
  // test as one above 16384.
  if (width - 1 >= kLargestSide || height - 1 >= kLargestSide || taken_width != display_width ||
      taken_height != display_height) {
    QOR_LOG_INFO(
        "VN list copy: the kept copy of list {} was taken at {}x{}, the display is {}x{}: not used",
        list, taken_width, taken_height, display_width, display_height);
    return std::nullopt;
  }
  const Geometry at(kPlaces[list], width, height);
  const size_t line_size = at.width * 4;
  if (list_width != at.width || list_height != at.height ||
      reader.remaining() < line_size * at.height) {
    return std::nullopt;
  }
  // Analyse expects a whole window, so the list's rows are put back at their place in one that is
  // otherwise zero.
  WindowCopy copy{static_cast<int>(width), static_cast<int>(height),
                  std::vector<uint8_t>(size_t{4} * width * height)};
  for (int y = at.top; y < at.top + at.height; ++y) {
    std::ranges::copy(reader.Bytes(line_size), &copy.rgba[(size_t{width} * y + at.left) * 4]);
  }
  return copy;
}

}  // namespace

Shot* ShotOf(int list) {
  return IsList(list) && g_lists[list].shot ? &*g_lists[list].shot : nullptr;
}

}  // namespace list_shot

using namespace list_shot;

void VnListShotSetDir(const std::filesystem::path& folder) { g_folder = folder; }

bool VnListShotTake(int /*list*/) {
  QOR_LOG_WARN("VN list copy: the window could not be copied");
  return false;
}

bool VnListShotProcess(int list, std::span<const uint8_t> rgba, int width, int height) {
  std::optional<Model> model = Analyse(list, rgba, width, height);
  if (!model) return false;
  Shot shot{std::move(*model), ImGui::GetIO().DisplaySize};
  // Asking for the pictures here fills the shot's slots, which move into g_lists with it.
  if (!shot.InkPicture() || !shot.StripPicture(false) || !shot.StripPicture(true)) {
    static int complaints = 0;
    if (++complaints <= kMostAtlasComplaints) {
      QOR_LOG_INFO("VN list copy: ImGui's atlas took no room for list {} on this frame", list);
    }
    return false;
  }
  std::string letters;
  for (const auto& [letter, cut] : shot.model.letters) letters += letter;
  QOR_LOG_INFO(
      "VN list copy: VN's list {} from the {}x{} window (rows {}x{} px, row {} selected, letters "
      "{})",
      list, width, height, shot.model.geometry.width, shot.model.geometry.row_height,
      shot.model.selected_row, letters);
  g_lists[list].shot = std::move(shot);
  return true;
}

bool VnListShotLoad(int list) {
  if (!IsList(list) || g_folder.empty()) return false;
  ListState& state = g_lists[list];
  // Marked as read before the attempt, so a missing or refused file is not opened again; with no
  // folder set the function has already returned, and the one read is still to come.
  if (!std::exchange(state.file_read, true)) {
    const auto file = qor::ReadFile(g_folder / fmt::format("vn_list_{}.bin", list));
    if (file) state.kept = ParseKeptCopy(list, *file, ImGui::GetIO().DisplaySize);
  }
  if (!state.kept) return false;
  const bool captured =
      VnListShotProcess(list, state.kept->rgba, state.kept->width, state.kept->height);
  // Success and the 60th failure both go on to free the copy, after which further calls return
  // false; earlier failures keep it for the next call.
  if (captured) {
    QOR_LOG_INFO("VN list copy: VN's list {} from the copy kept at an earlier start", list);
  } else if (++state.tries == kMostTries) {
    QOR_LOG_INFO("VN list copy: the kept copy of list {} could not be used", list);
  } else {
    return false;
  }
  state.kept.reset();
  return captured;
}

bool VnListShotReady(int list) {
  const Shot* shot = ShotOf(list);
  return shot && shot->display_size == ImGui::GetIO().DisplaySize;
}

}  // namespace varnok
