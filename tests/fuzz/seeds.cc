// Writes a small, sound input for each entry whose reader turns away anything without the right
// magic, sizes and hashes, so that the fuzzer starts inside the format: seeds FOLDER writes
// FOLDER/NAME/seed for each entry NAME.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "prismark/draw/storage/storage_format.h"
#include "prismark/scene/plant_file/plant_file.h"
#include "qor/base/binary_writer.h"
#include "qor/graphics/shader/storage_file.h"
#include "sample/shader_assembler/assembler.h"
#include "sample/tools/executable/executable_writer.h"
#include "sample/tools/formats/package_writer.h"
#include "sample/tools/formats/sound_writer.h"
#include "varnok/kit/game_font/font_data.h"
#include "varnok/steam/shortcut_list.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Pixels alternate by the parity of x + y: (0, 0) gets {0, 1, 0.5, 1} and (1, 0) gets {1, 0, 0.5,
// 1}.
sample::Image Checkers(uint32_t side) {
  return sample::Image::Paint(side, side, [](uint32_t x, uint32_t y) {
    const float on = (x + y) % 2;
    return sample::Vec4{on, 1 - on, 0.5f, 1};
  });
}

Bytes Executable() {
  return sample::WriteExecutable({.entry_point = 0x82000000, .bytes = Bytes(64)});
}

Bytes Package() {
  return sample::WritePackage({{"default.xex", Executable()}, {"dist/a.bin", Bytes(5000, 7)}});
}

Bytes Document() {
  return sample::WriteDocument(
      {{"Font", {{"name", std::string("menu")}, {"size", 12}, {"scale", 1.5f}}}});
}

Bytes Texture() { return sample::WriteTexture(Checkers(8), sample::ResourceFormat::kArgb); }

Bytes Archive() {
  return sample::WriteArchive({{"fonts/menu.dbx", Document()}, {"fonts/menu.tex", Texture()}});
}

Bytes Audio() {
  // The audio entry takes this byte off and multiplies it by 64, so the sound's first 64 bytes
  // become the first part and the rest the blocks.
  Bytes input{1};
  const Bytes sound = sample::WriteSound({.channels = 1, .rate = 24000, .frames = 512});
  input.insert(input.end(), sound.begin(), sound.end());
  return input;
}

Bytes FontCache() {
  // 16 * 8 = 128 pixels, the count that the font cache entry requires of a decoded font.
  varnok::game_font::FontData font{.width = 16, .height = 8, .pixels = Bytes(128, 200)};
  // Codes 32 to 127 go to column code % 16, so 65 lands in column 1, and codes sixteen apart share
  // a column. One pixel of width keeps each glyph inside the 16.
  for (int32_t code = 32; code < 128; ++code) {
    font.glyphs[code] = {.x = code % 16, .y = 0, .width = 1, .rows = 8, .advance = 4};
  }
  font.kerning[{65, 86}] = -1;
  return varnok::game_font::EncodeCache(font);
}

Bytes PlantFile() {
  prismark::PlantFile plants{.side = 4};
  // 4 * side * side = 64 bytes of pixels for a side of 4, as the plant file entry checks.
  plants.kinds.push_back({.pixels = Bytes(64, 128), .color = {0.2f, 0.6f, 0.1f}, .aspect = 0.5f});
  return plants.Serialize();
}

// Lays the pack out by hand in the sizes that the pack's fuzz entry steps by: a header of 16
// bytes, one entry of 56, then the texels. A change to the format has to be made here too.
Bytes HdPack() {
  constexpr uint32_t kSide = 8;
  qor::BinaryWriter pack(std::endian::little);
  pack.Text("VNHD");
  pack.U32(1);
  pack.U32(1);
  pack.U32(0);
  // The key comes first in the entry, where the fuzz entry reads it to look the entry up.
  pack.U64(0x1234);
  // Eight fields of 4 bytes, which with the key's 8 and the two 64-bit values below make up the
  // entry's 56.
  for (uint32_t field : {0u, kSide / 2, kSide / 2, kSide, kSide, 1u, 0u, 0u}) pack.U32(field);
  // The texels start right after the header and the single entry, at byte 72.
  pack.U64(16 + 56);
  // Has to equal the number of bytes appended below: 4 * 8 * 8 = 256.
  pack.U64(4 * kSide * kSide);
  pack.Bytes(Bytes(4 * kSide * kSide, 99));
  return pack.Take();
}

Bytes ShaderStorage() {
  const std::vector<uint32_t> words = sample::AssembleShader("mad oPos, r0, c1, c4");
  // Only a view of the words, which therefore have to live until the record is serialized.
  const std::span<const uint8_t> ucode{reinterpret_cast<const uint8_t*>(words.data()),
                                       4 * words.size()};
  using namespace qor::graphics;
  Bytes file(shader_storage_file::kHeader.begin(), shader_storage_file::kHeader.end());
  // The hash is taken over the very bytes that the record stores.
  const Bytes record = shader_storage_file::Serialize(
      {xenos::ShaderType::kVertex, shader_storage_file::HashUcode(ucode), ucode});
  file.insert(file.end(), record.begin(), record.end());
  return file;
}

Bytes RendererPipelines() {
  namespace storage = prismark::storage;
  qor::BinaryWriter file(std::endian::little);
  storage::WriteHeader(file);
  // The three records share the hash 0x55, so the translation and the pipeline refer to the shader
  // written ahead of them.
  storage::WriteRecord(file, storage::ShaderRecord{0, 0x55, {0xC8000000, 0x10000, 0}});
  storage::WriteRecord(file, storage::TranslationRecord{0, 0x55, 7});
  storage::WriteRecord(file, storage::PipelineRecord{.vertex_hash = 0x55});
  return file.Take();
}

Bytes SteamFiles() {
  using varnok::steam::Node;
  // An odd first byte makes the Steam files entry read the rest as the binary shortcut list; an
  // even one would choose the configuration text.
  Bytes input{1};
  const Bytes list = varnok::steam::WriteMap({Node::Map(
      "shortcuts",
      {Node::Map("0", {Node::String("AppName", "Varnok"), Node::String("Exe", "\"/games/varnok\""),
                       Node::Integer("appid", -5)})})});
  input.insert(input.end(), list.begin(), list.end());
  return input;
}

bool WriteSeed(const std::filesystem::path& folder, const Bytes& bytes) {
  std::filesystem::create_directories(folder);
  std::FILE* file = std::fopen((folder / "seed").c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The file is closed even after a short write, and a failing close counts as a failure too,
  // because buffered bytes may only reach the file then.
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  // Each name becomes the folder of its seed, so it has to be that of the fuzz entry. The makers
  // run one by one in the loop below.
  const std::pair<const char*, std::function<Bytes()>> kSeeds[] = {
      {"archive", Archive},
      {"audio", Audio},
      {"document", Document},
      {"executable", Executable},
      {"font_cache", FontCache},
      {"hd_pack", HdPack},
      {"package", Package},
      {"plant_file", PlantFile},
      {"renderer_pipelines", RendererPipelines},
      {"shader_storage", ShaderStorage},
      {"steam_files", SteamFiles},
      {"texture", Texture},
  };
  for (const auto& [name, make] : kSeeds) {
    // The first failure ends the run with 1, while seeds already written stay in place.
    if (!WriteSeed(std::filesystem::path(argv[1]) / name, make())) {
      std::fprintf(stderr, "seeds: cannot write the seed of %s\n", name);
      return 1;
    }
  }
  return 0;
}
