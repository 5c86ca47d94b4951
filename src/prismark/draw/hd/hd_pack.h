// The HD texture pack: a little-endian file of larger pictures for some of the game's textures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "qor/base/file.h"
#include "qor/cvar/flag.h"
#include "qor/graphics/guest/xenos.h"

QOR_DECLARE_BOOL(prismark_hd_textures);
QOR_DECLARE_STRING(prismark_hd_pack);

namespace prismark {

// What a pack finds a game texture by. `base_level` is as it lies in guest memory.
uint64_t HdTextureKey(std::span<const uint8_t> base_level,
                      qor::graphics::xenos::TextureFormat format, uint32_t width, uint32_t height);

// Immutable; any thread.
class HdPack {
 public:
  static constexpr std::string_view kMagic = "VNHD";
  static constexpr uint32_t kVersion = 1;

  enum class Kind : uint32_t { kUncompressed = 0, kBc1 = 1, kBc3 = 3 };

  struct Entry {
    uint32_t game_width = 0;
    uint32_t game_height = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    // They follow each other from the largest, with tightly packed rows.
    uint32_t levels = 0;
    Kind kind{};
    uint64_t offset = 0;
    uint64_t size = 0;
  };

  // Empty when the header or the entry table is damaged. Unsound entries are left out.
  static std::optional<HdPack> Open(const std::filesystem::path& path);

  size_t size() const { return entries_.size(); }
  const Entry* Find(uint64_t key) const;
  bool Read(const Entry& entry, std::vector<uint8_t>& data) const;

 private:
  explicit HdPack(qor::InputFile file) : file_(std::move(file)) {}
  bool ReadIndex();

  qor::InputFile file_;
  std::unordered_map<uint64_t, Entry> entries_;
};

// The pack that `prismark_hd_pack` names at the first call, or null for the rest of the run.
const HdPack* HdPackOpen();

}  // namespace prismark
