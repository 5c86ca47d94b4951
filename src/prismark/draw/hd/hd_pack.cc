/*
 * Indexes an HD texture pack in memory and reads its picture data from the file on demand.
 * HdPackOpen opens the configured pack on its first call and keeps the result, failure included.
 * HdPack::Open fills the map through ReadIndex, which leaves out entries that do not pass IsSound.
 * A caller then builds a key with HdTextureKey, looks it up with Find and hands the entry to Read.
 */
#include "prismark/draw/hd/hd_pack.h"

#include <xxhash.h>

#include <algorithm>
#include <array>
#include <bit>

#include "qor/base/binary_reader.h"
#include "qor/logging/log.h"

QOR_DEFINE_BOOL(prismark_hd_textures, false, "Prismark",
                "HD textures (D149): the game's textures drawn from the HD pack (prismark_hd_pack) "
                "where it has them. Read when a texture loads; off is read every frame");
QOR_DEFINE_STRING(prismark_hd_pack, "", "Prismark", "The HD texture pack's file, read once");

namespace prismark {
namespace {

constexpr size_t kHeaderSize = 16;
// An 8-byte key and the 48 bytes that ReadEntry consumes: eight 32-bit words, two of them skipped,
// and two 64-bit ones.
constexpr size_t kEntrySize = 56;
constexpr uint32_t kMostEntries = 1'000'000;
constexpr uint32_t kLargestSide = 16384;
constexpr uint64_t kLargestData = 0x40000000;
constexpr size_t kHashedBytes = 65536;

// The reads follow the file's field order, so they cannot be rearranged. The caller must have
// taken the key already.
HdPack::Entry ReadEntry(qor::BinaryReader& reader) {
  HdPack::Entry entry;
  reader.Skip(sizeof(uint32_t));
  entry.game_width = reader.U32();
  entry.game_height = reader.U32();
  entry.width = reader.U32();
  entry.height = reader.U32();
  entry.levels = reader.U32();
  entry.kind = HdPack::Kind{reader.U32()};
  reader.Skip(sizeof(uint32_t));
  entry.offset = reader.U64();
  entry.size = reader.U64();
  return entry;
}

bool IsSound(const HdPack::Entry& entry, uint64_t file_size) {
  const auto [shorter, longer] = std::minmax(entry.width, entry.height);
  // The number of levels down to 1 x 1: a longer side of 1024 gives 11.
  const uint32_t whole_chain = std::bit_width(longer);
  return shorter >= 1 && longer <= kLargestSide && entry.levels >= 1 &&
         entry.levels <= whole_chain && entry.size <= kLargestData &&
         qor::RangeFits(entry.offset, entry.size, file_size);
}

std::optional<HdPack> OpenConfiguredPack() {
  const std::string path = FLAGS_prismark_hd_pack.Get();
  if (path.empty()) return std::nullopt;
  std::optional<HdPack> pack = HdPack::Open(path);
  if (pack) {
    QOR_LOG_INFO("[prismark] HD textures: {} in the pack {} (D149)", pack->size(), path);
  } else {
    QOR_LOG_WARN("[prismark] HD textures: the pack {} could not be read", path);
  }
  return pack;
}

}  // namespace

uint64_t HdTextureKey(std::span<const uint8_t> base_level,
                      qor::graphics::xenos::TextureFormat format, uint32_t width, uint32_t height) {
  // Only the first 64 KiB are hashed. The format lands in the top byte, the width from bit 32 and
  // the height from bit 16. Keys in a pack must have been made by the same formula, so a change
  // here orphans existing packs.
  return XXH3_64bits(base_level.data(), std::min(base_level.size(), kHashedBytes)) ^
         (static_cast<uint64_t>(format) << 56) ^ (uint64_t{width} << 32) ^ (uint64_t{height} << 16);
}

std::optional<HdPack> HdPack::Open(const std::filesystem::path& path) {
  std::optional<qor::InputFile> file = qor::InputFile::Open(path);
  if (!file) return std::nullopt;
  HdPack pack(std::move(*file));
  if (!pack.ReadIndex()) return std::nullopt;
  return pack;
}

bool HdPack::ReadIndex() {
  std::array<uint8_t, kHeaderSize> header_bytes;
  if (file_.ReadAt(0, header_bytes) != kHeaderSize) return false;
  qor::BinaryReader header(header_bytes, std::endian::little);
  if (header.Text(kMagic.size()) != kMagic || header.U32() != kVersion) return false;
  const uint32_t count = header.U32();
  // Checked before the table is allocated, so that a damaged count cannot ask for more memory than
  // the file has bytes.
  if (count > kMostEntries || kHeaderSize + count * kEntrySize > file_.size()) return false;

  std::vector<uint8_t> table(count * kEntrySize);
  if (file_.ReadAt(kHeaderSize, table) != table.size()) return false;
  qor::BinaryReader reader(table, std::endian::little);
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t key = reader.U64();
    const Entry entry = ReadEntry(reader);
    // One unsound entry does not reject the pack. Of two sound entries with the same key, the
    // later one stays.
    if (IsSound(entry, file_.size())) entries_[key] = entry;
  }
  return true;
}

const HdPack::Entry* HdPack::Find(uint64_t key) const {
  const auto found = entries_.find(key);
  return found == entries_.end() ? nullptr : &found->second;
}

// Replaces what `data` held. On a short read it returns false with `data` already resized, so its
// content must not be used then.
bool HdPack::Read(const Entry& entry, std::vector<uint8_t>& data) const {
  data.resize(entry.size);
  return file_.ReadAt(entry.offset, data) == data.size();
}

const HdPack* HdPackOpen() {
  // Never destroyed: the renderer thread may still read while the process exits.
  static const auto& pack = *new std::optional<HdPack>(OpenConfiguredPack());
  return pack ? &*pack : nullptr;
}

}  // namespace prismark
