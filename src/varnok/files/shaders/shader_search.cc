/*
 * Cuts the listed shaders' microcode out of the guest image and the game's archives, and keeps
 * what hashes to the listed value once patched. FindShaders handles the image itself, groups the
 * other lines by archive and lets a few threads share the groups. It gathers their results after
 * all have finished, so thread timing does not change the order. The results point into the list,
 * which must outlive them.
 */
#include "varnok/files/shaders/shader_search.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

#include "qor/base/bits.h"
#include "qor/base/byte_order.h"
#include "qor/base/path_case.h"
#include "qor/graphics/shader/storage_file.h"
#include "qor/logging/log.h"
#include "varnok/files/formats/archive.h"

namespace varnok {
namespace {

using Line = ShaderList::Line;

constexpr size_t kMostReaders = 3;

// One archive's share of the work, which a single reader does.
struct ArchiveRead {
  std::filesystem::path path;
  std::vector<const Line*> lines;
  // Tells an archive that could not be read from one that held none of its shaders.
  bool loaded = false;
  std::vector<FoundShader> found;
};

void TakeShader(const Line& line, std::span<const uint8_t> source, uint64_t offset,
                std::vector<FoundShader>& found) {
  if (!qor::RangeFits(offset, line.size(), source.size())) return;
  source = source.subspan(offset, line.size());
  std::vector<uint8_t> ucode(source.begin(), source.end());
  for (const auto [word, mask] : line.patches) {
    if (word >= line.dwords) continue;
    uint8_t* bytes = &ucode[size_t{4} * word];
    // The mask's low byte meets the first stored byte: 0x000000ff flips that one alone.
    qor::StoreLE(bytes, qor::LoadLE<uint32_t>(bytes) ^ mask);
  }
  // This also catches a wrong offset, a changed game file or a skipped patch.
  if (qor::graphics::shader_storage_file::HashUcode(ucode) == line.hash) {
    found.push_back({&line, std::move(ucode)});
  }
}

void ReadArchiveShaders(ArchiveRead& read) {
  const std::optional<Archive> archive = LoadArchive(read.path);
  read.loaded = archive.has_value();
  if (!archive) return;
  for (const Line* line : read.lines) {
    if (const auto entry = archive->Find(line->entry)) {
      TakeShader(*line, *entry, line->position, read.found);
    }
  }
}

void ReadInParallel(std::span<ArchiveRead> reads) {
  std::atomic<size_t> next = 0;
  // Declared after `next`, so that it is destroyed first: its threads are joined while the counter
  // still exists, and the work is complete on return.
  std::vector<std::jthread> readers;
  while (readers.size() < std::min(kMostReaders, reads.size())) {
    readers.emplace_back([&] {
      // Each index goes to one thread, so the reads need no lock.
      for (size_t i = next++; i < reads.size(); i = next++) ReadArchiveShaders(reads[i]);
    });
  }
}

}  // namespace

std::vector<FoundShader> FindShaders(const ShaderList& list, const LoadedImage& image,
                                     const std::filesystem::path& game_dir) {
  std::vector<FoundShader> found;
  std::map<std::string_view, std::vector<const Line*>> lines_by_archive;
  for (const Line& line : list.lines) {
    if (!line.archive.empty()) {
      lines_by_archive[line.archive].push_back(&line);
    } else if (line.position >= image.address) {
      TakeShader(line, image.bytes, line.position - image.address, found);
    }
  }

  std::vector<ArchiveRead> reads;
  for (auto& [archive, lines] : lines_by_archive) {
    reads.push_back({.path = qor::JoinIgnoringCase(game_dir, archive), .lines = std::move(lines)});
  }
  ReadInParallel(reads);
  for (ArchiveRead& read : reads) {
    if (!read.loaded) QOR_LOG_WARN("VN shaders: could not read {}", read.path.native());
    std::ranges::move(read.found, std::back_inserter(found));
  }
  return found;
}

}  // namespace varnok
