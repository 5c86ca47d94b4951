// The console's content package: a small file system of 4096-byte blocks, with a table of hashes
// and block links before every 170 of them. No hash or signature is checked.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qor/base/file.h"

namespace varnok::install {

class Stfs {
 public:
  static constexpr size_t kBlockSize = 4096;

  struct Entry {
    // Relative, and never leads out of the folder it is joined to.
    std::filesystem::path path;
    bool folder = false;
    // Its blocks follow one another, whatever their links say.
    bool consecutive = false;
    uint32_t block_count = 0;
    uint32_t first_block = 0;
    uint32_t size = 0;
  };

  // Empty, with a message for the player, when the file is no package.
  static std::optional<Stfs> Open(const std::filesystem::path& path, std::string& message);

  uint32_t title_id() const { return title_id_; }
  const std::string& display_name() const { return display_name_; }

  // In the table's order. Empty when the table is damaged or holds a name that no file may have.
  std::vector<Entry> ReadEntries() const;
  // Fills the buffer as far as the package goes. It may span the blocks that follow this one up to
  // the next table of hashes, as BlocksBeforeTable counts them.
  size_t ReadBlock(uint32_t block, std::span<uint8_t> buffer) const;
  // This block and those after it that lie one after another in the file.
  static uint32_t BlocksBeforeTable(uint32_t block);
  // Empty when the link lies past the package's end.
  std::optional<uint32_t> NextBlock(uint32_t block) const;

 private:
  Stfs(qor::InputFile file, std::span<const uint8_t> header);

  uint64_t DataOffset(uint32_t block) const;
  uint64_t HashEntryOffset(uint32_t block) const;

  qor::InputFile file_;
  uint32_t title_id_;
  uint32_t table_block_count_;
  uint32_t table_first_block_;
  // 1 when every hash table is stored twice.
  uint32_t shift_;
  uint64_t first_table_offset_;
  std::string display_name_;
};

}  // namespace varnok::install
