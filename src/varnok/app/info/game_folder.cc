/*
 * Decides which folder the game is played from or installed into, and explains a folder that will
 * not do. The executable's presence is checked apart from its title id, so that a folder with
 * another game can be avoided while one with an unreadable header is still accepted. Failures of
 * the file system come back as values, not as exceptions.
 */
#include "varnok/app/info/game_folder.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "qor/base/binary_reader.h"
#include "qor/base/file.h"
#include "qor/logging/log.h"

namespace varnok {
namespace fs = std::filesystem;
namespace install {

// Looks through the header's big-endian pairs of key and value, which begin at byte 24. For the
// matching key the value is a file offset, and the id lies 12 bytes after it. At most 24 + 8 * 256
// = 2072 bytes are loaded for the search.
uint32_t XexTitleId(const fs::path& executable) {
  constexpr uint32_t kHeaderCountOffset = 20, kFixedSize = 24, kMostHeaders = 256;
  constexpr uint32_t kExecutionInfoKey = 0x00040006, kTitleIdOffset = 12;
  const std::optional<qor::InputFile> file = qor::InputFile::Open(executable);
  if (!file) return 0;
  std::array<uint8_t, kFixedSize + 8 * kMostHeaders> head;
  // The reader covers only the bytes that were read, so a short file cannot expose the
  // uninitialized rest of `head`.
  qor::BinaryReader reader({head.data(), file->ReadAt(0, head)}, std::endian::big);
  if (reader.Text(4) != "XEX2") return 0;
  reader.Seek(kHeaderCountOffset);
  for (uint32_t left = reader.U32(); left > 0; --left) {
    const uint32_t key = reader.U32();
    // Held in 64 bits so that adding 12 to a value near the 32-bit limit does not wrap around.
    const uint64_t value = reader.U32();
    // Ends the search when the count promises more pairs than were loaded, however large it is.
    if (!reader.ok()) break;
    if (key != kExecutionInfoKey) continue;
    uint8_t id[4];
    return file->ReadAt(value + kTitleIdOffset, id) == sizeof(id) ? qor::LoadBE<uint32_t>(id) : 0;
  }
  return 0;
}

bool Installed(const fs::path& folder) {
  std::error_code error;
  // An empty folder would otherwise mean the working directory. A failed lookup counts as not
  // installed.
  return !folder.empty() && fs::exists(folder / kExecutableName, error);
}

bool OtherGame(const fs::path& folder) {
  // An id of 0 means unknown and does not make the folder another game's.
  const uint32_t title = Installed(folder) ? XexTitleId(folder / kExecutableName) : 0;
  return title != 0 && title != kTitleId;
}

FolderProbe ProbeFolder(const fs::path& folder) {
  using Found = FolderProbe::Found;
  std::error_code error;
  const fs::file_status status = fs::status(folder, error);
  // Tested before `error`, which a missing path may set as well.
  if (status.type() == fs::file_type::not_found) return {Found::kNothing};
  if (error) return {Found::kUnreadable, error};
  if (!fs::is_directory(status)) return {Found::kNoFolder};
  if (fs::exists(folder / kExecutableName, error)) return {Found::kExecutable};
  // A file that is merely missing leaves `error` clear, so this is a folder that cannot be looked
  // into.
  if (error) return {Found::kUnreadable, error};
  // A folder that can be looked into but not listed hides a package as well as it would hide
  // the executable.
  fs::directory_iterator listing(folder, error);
  return error ? FolderProbe{Found::kUnreadable, error} : FolderProbe{Found::kNoExecutable};
}

}  // namespace install

fs::path DefaultGameDir(const fs::path& saved, const fs::path& player_root) {
  using install::Installed, install::OtherGame;
  if (Installed(saved) && !OtherGame(saved)) return saved;
  // A program in /opt/vn/bin has its game beside that folder, in /opt/vn/game, not within it.
  const fs::path root = player_root.filename() == "bin" ? player_root.parent_path() : player_root;
  const fs::path usual = root / "game", own = root / "varnok-game";
  if (OtherGame(usual)) {
    QOR_LOG_INFO("VN setup: {} holds another game (title {:08X}), so ours is {}", usual.native(),
                 install::XexTitleId(usual / install::kExecutableName), own.native());
    return own;
  }
  // The second folder wins only if it alone holds an executable. When neither does, the usual one
  // is returned as the place to install to.
  return !Installed(usual) && Installed(own) ? own : usual;
}

std::string GameDirProblem(const fs::path& given, const install::FolderProbe& probe) {
  using Found = install::FolderProbe::Found;
  switch (probe.found) {
    case Found::kExecutable:
      return {};
    case Found::kNoExecutable:
      return fmt::format("There is no game in {}, which --game_data_root names: it holds no {}.",
                         given.native(), install::kExecutableName);
    case Found::kNothing:
      return fmt::format("There is no folder {}, which --game_data_root names.", given.native());
    case Found::kNoFolder:
      return fmt::format("There is no folder {}, which --game_data_root names: it is a file.",
                         given.native());
    case Found::kUnreadable:
      return fmt::format("The folder {}, which --game_data_root names, could not be read ({}).",
                         given.native(), probe.error.message());
  }
  return {};
}

}  // namespace varnok
