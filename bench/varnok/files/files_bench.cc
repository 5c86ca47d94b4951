// Installing a package against copying its bytes, loading an archive against inflating it, and
// decoding textures against copying their pixels; the memory that installing, loading and the grass
// map take.
#include <fcntl.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <random>

#include "bench/support/peak_memory.h"
#include "bench/support/ratio.h"
#include "qor/base/file.h"
#include "sample/tools/formats/archive_writer.h"
#include "sample/tools/formats/package_writer.h"
#include "sample/tools/formats/terrain_writer.h"
#include "tests/support/temp_dir.h"
#include "varnok/files/art/card_paper.h"
#include "varnok/files/formats/archive.h"
#include "varnok/files/formats/texture.h"
#include "varnok/files/install/game_install.h"
#include "varnok/files/level/terrain_map.h"

namespace {

namespace fs = std::filesystem;

// Four of these make the 256 MiB of the large package, and one makes the 64 MiB of the small one.
constexpr size_t kPackageFileSize = 64u << 20;
constexpr int kPackageFiles = 4;
constexpr size_t kArchiveSize = 32u << 20;
constexpr uint32_t kTextureSide = 2048;

// The same seed gives the same bytes in each run. Each draw yields 32 bits, of which the lowest 8
// are kept.
sample::Bytes Noise(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  sample::Bytes bytes(size);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

// The seed is the file's index, so the data files differ from each other. The count is part of the
// package's name, so packages of different sizes can share a folder.
fs::path WritePackage(const test::TempDir& dir, int data_files) {
  std::vector<sample::NamedFile> files{{"default.xex", sample::Bytes(4096, 1)}};
  for (int i = 0; i < data_files; ++i) {
    files.push_back({"data/file" + std::to_string(i), Noise(kPackageFileSize, i)});
  }
  return dir.Write("package" + std::to_string(data_files), sample::WritePackage(files));
}

// 256 MiB in four files beside the executable.
const fs::path& Package() {
  // The folder is static like the path, so the package stays in place for all callers after the
  // first call has written it.
  static const test::TempDir dir;
  static const fs::path path = WritePackage(dir, kPackageFiles);
  return path;
}

// The target folder is made before the measurement starts. A failed install could look cheap, so
// it counts as infinite memory.
double PeakMemoryOfExtract(const fs::path& package) {
  const test::TempDir game;
  varnok::install::Progress progress;
  bool extracted = false;
  const double added = bench::PeakBytesAdded(
      [&] { extracted = varnok::install::Extract(package, game.path(), progress); });
  return extracted ? added : INFINITY;
}

// How much more an install of the 256 MiB package takes at its peak than one of a quarter of it, in
// MiB: none, as the bytes pass through a buffer of fixed size.
double GrowthOfExtractMemory() {
  // Each package is written while the argument is evaluated, before PeakBytesAdded begins, so the
  // memory that builds it is not counted. Peaks of 21 MiB and 20.5 MiB would give 0.5.
  const test::TempDir dir;
  const double small = PeakMemoryOfExtract(WritePackage(dir, 1));
  return (PeakMemoryOfExtract(Package()) - small) / (1 << 20);
}

// Each iteration installs into a new folder, as CopyPackage does, so making one weighs on both
// sides.
void Extract(benchmark::State& state) {
  for (auto _ : state) {
    const test::TempDir game;
    varnok::install::Progress progress;
    if (!varnok::install::Extract(Package(), game.path(), progress)) state.SkipWithError("failed");
  }
}
// Real time, because waiting for the disk is part of the work and processor time would leave it
// out.
BENCHMARK(Extract)->UseRealTime()->Iterations(3);

// Reads the package and writes its bytes to as many files, in pieces of the same size.
void CopyPackage(benchmark::State& state) {
  const auto file = qor::InputFile::Open(Package()).value();
  // 128 KiB, allocated once for all iterations.
  std::vector<uint8_t> buffer(32 * 4096);
  for (auto _ : state) {
    const test::TempDir game;
    uint64_t offset = 0;
    // One output more than there are data files, for the executable. Bytes are shared out evenly,
    // not by the package's own file sizes.
    for (int i = 0; i <= kPackageFiles; ++i) {
      const qor::UniqueFd out(
          open((game / std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
      // Each output ends once it has a fifth of the package, about 51 MiB. Whole buffers are
      // written, so it can pass its share by less than 128 KiB; `offset` carries on from there,
      // and the last output stops when ReadAt returns 0.
      for (uint64_t written = 0; written < file.size() / (kPackageFiles + 1);) {
        const size_t read = file.ReadAt(offset, buffer);
        if (read == 0 || !qor::WriteAll(out.get(), std::span(buffer).first(read))) break;
        offset += read;
        written += read;
      }
    }
  }
}
BENCHMARK(CopyPackage)->UseRealTime()->Iterations(3);

// Text-like bytes, which inflate at a realistic pace.
const fs::path& ArchiveFile() {
  static const test::TempDir dir;
  static const fs::path path = [] {
    sample::Bytes data(kArchiveSize);
    std::mt19937 random(3);
    // The string has eleven characters: eight letters, two spaces and a line break. The remainder
    // runs from 0 to 10, so the terminating zero is never picked.
    for (size_t i = 0; i < data.size(); ++i) data[i] = "abcdefgh  \n"[random() % 11];
    return dir.Write("big.plbk", sample::WriteArchive({{"big", data}}));
  }();
  return path;
}

void LoadArchive(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(varnok::LoadArchive(ArchiveFile()));
}
BENCHMARK(LoadArchive)->UseRealTime();

// Reads the same file and inflates both of its gzip members with zlib alone.
void InflateArchive(benchmark::State& state) {
  for (auto _ : state) {
    // Read anew in each iteration, because LoadArchive also starts from the path.
    const std::vector<uint8_t> file = qor::ReadFile(ArchiveFile()).value();
    // The 1 MiB beyond the data's 32 MiB is room for what the other member inflates to.
    std::vector<uint8_t> out(kArchiveSize + (1 << 20));
    // The first gzip member starts 8 bytes into the file.
    size_t at = 8, produced = 0;
    while (at < file.size()) {
      z_stream stream{};
      // Adding 16 to the window bits makes zlib expect a gzip header and trailer in place of its
      // own format.
      inflateInit2(&stream, 16 + MAX_WBITS);
      stream.next_in = const_cast<uint8_t*>(&file[at]);
      stream.avail_in = file.size() - at;
      stream.next_out = &out[produced];
      stream.avail_out = out.size() - produced;
      const int status = inflate(&stream, Z_FINISH);
      // A gzip member does not state its compressed length, so the next one is found from what
      // this stream consumed. The output is appended in the same way.
      at += stream.total_in;
      produced += stream.total_out;
      inflateEnd(&stream);
      // Without this a damaged member that consumes nothing would leave `at` in place and the loop
      // would not end.
      if (status != Z_STREAM_END) break;
    }
    benchmark::DoNotOptimize(produced);
  }
}
BENCHMARK(InflateArchive)->UseRealTime();

// The peak of a load, in sizes of the file plus twice its inflated bytes.
double PeakMemoryOfLoad() {
  size_t inflated = 0;
  // The archive lives inside the measured call, so it is still whole when the peak is reached.
  // Summing the entries' sizes shows afterwards whether the load was complete; a failed one leaves
  // 0 and counts as infinite.
  const double added = bench::PeakBytesAdded([&] {
    const std::optional<varnok::Archive> archive = varnok::LoadArchive(ArchiveFile());
    for (const auto& entry : archive ? archive->entries() : std::vector<varnok::Archive::Entry>{})
      inflated += entry.size;
  });
  if (inflated < kArchiveSize) return INFINITY;
  // For a file of 12 MiB that inflates to 32 MiB, the ratio is 1 at a peak of 12 + 2 * 32 = 76
  // MiB.
  return added / static_cast<double>(fs::file_size(ArchiveFile()) + 2 * inflated);
}

sample::Bytes Texture(sample::ResourceFormat format) {
  std::mt19937 random(5);
  std::vector<sample::Vec4> colours;
  for (int i = 0; i < 4096; ++i) {
    colours.push_back({(random() % 256) / 255.0f, (random() % 256) / 255.0f,
                       (random() % 256) / 255.0f, (random() % 256) / 255.0f});
  }
  const auto image = sample::Image::Paint(kTextureSide, kTextureSide, [&](uint32_t x, uint32_t y) {
    // Paints patches of 7 x 5 pixels, which do not line up with the 4 x 4 blocks of DXT, so many
    // blocks hold more than one colour. Pixel (14, 10) takes colour 2 + 2 * 293 = 588.
    return colours[(x / 7 + y / 5 * 293) % colours.size()];
  });
  return sample::WriteTexture(image, format);
}

void DecodeDxt1(benchmark::State& state) {
  // Painted and encoded before the loop, so that only decoding is timed.
  const sample::Bytes texture = Texture(sample::ResourceFormat::kDxt1);
  for (auto _ : state) benchmark::DoNotOptimize(varnok::DecodeXenonTexture(texture));
}
BENCHMARK(DecodeDxt1);

void DecodeDxt5(benchmark::State& state) {
  const sample::Bytes texture = Texture(sample::ResourceFormat::kDxt5);
  for (auto _ : state) benchmark::DoNotOptimize(varnok::DecodeXenonTexture(texture));
}
BENCHMARK(DecodeDxt5);

// A fresh output of the decoded size, filled by one copy.
void CopyPixels(benchmark::State& state) {
  const std::vector<uint8_t> pixels(size_t{4} * kTextureSide * kTextureSide, 7);
  for (auto _ : state) {
    // The constructor zeroes the 16 MiB before the copy, so the baseline includes the cost of
    // fresh memory and not memcpy alone.
    std::vector<uint8_t> out(pixels.size());
    std::memcpy(out.data(), pixels.data(), pixels.size());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(CopyPixels);

// The argument is the radius. Both radii blur the same 1024 x 1024 plane, so their times differ by
// the radius alone.
void BlurPlane(benchmark::State& state) {
  const std::vector<float> plane = [] {
    std::vector<float> values(1024 * 1024);
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i * 37 % 251);
    return values;
  }();
  for (auto _ : state) {
    benchmark::DoNotOptimize(varnok::art::BlurPlane(plane, 1024, 1024, state.range(0)));
  }
}
// Each argument becomes part of the case's name, as in "BlurPlane/24", by which the ratio below
// finds it.
BENCHMARK(BlurPlane)->Arg(2)->Arg(24);

// Grass in stripes over the whole level, so that the map's box is all of its cells.
varnok::Archive Terrain(uint32_t side) {
  // The bands run diagonally, two of grass to one of rock: at row 0, columns 0 to 39 give 0 and
  // are rock, 40 to 119 give 1 and 2 and are grass, and column 120 gives 3 and is rock again.
  const sample::Terrain terrain{
      .side = side,
      .materials = {"Rock", "Grass"},
      .material_at = [](uint32_t column,
                        uint32_t row) { return (column / 40 + row / 56) % 3 != 0; },
      .extent = static_cast<float>(side)};
  return varnok::Archive::Parse(sample::WriteArchive(sample::WriteTerrain(terrain))).value();
}

void GrassMap(benchmark::State& state) {
  const varnok::Archive terrain = Terrain(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(varnok::ReadLevelGrass(terrain));
}
BENCHMARK(GrassMap)->Arg(1024)->Arg(2048);

// The peak of the grass map of the largest level, in bytes a cell.
double GrassMapBytesPerCell() {
  constexpr uint32_t kSide = 8192;
  // Built before the measurement, so that the terrain's own memory is not counted with the map's.
  const varnok::Archive terrain = Terrain(kSide);
  bool made = false;
  const double added =
      bench::PeakBytesAdded([&] { made = varnok::ReadLevelGrass(terrain).has_value(); });
  // The level has 67,108,864 cells, so the limit of 6 bytes a cell allows 384 MiB.
  return made ? added / (double{kSide} * kSide) : INFINITY;
}

const bench::Ratio kExtract("installing a 256 MiB package against copying its bytes", "Extract",
                            "CopyPackage", 2);
const bench::Ratio kLoad("loading a 32 MiB archive against inflating it with zlib", "LoadArchive",
                         "InflateArchive", 1.3);
// The figure is a difference and not a quotient: the limit of 1 is one MiB of growth.
const bench::Ratio kExtractMemory("MiB more that installing 256 MiB takes than installing 64 MiB",
                                  GrowthOfExtractMemory, 1);
const bench::Ratio kLoadMemory("peak of a load against the file plus twice its inflated size",
                               PeakMemoryOfLoad, 1);
const bench::Ratio kDxt1("decoding a 2048 x 2048 DXT1 texture against copying its pixels",
                         "DecodeDxt1", "CopyPixels", 12);
const bench::Ratio kDxt5("decoding a 2048 x 2048 DXT5 texture against copying its pixels",
                         "DecodeDxt5", "CopyPixels", 12);

// Twelve times the radius may take at most half as long again, which a blur whose work per value
// grows with the radius would not meet.
const bench::Ratio kBlur("blurring a plane with radius 24 against radius 2", "BlurPlane/24",
                         "BlurPlane/2", 1.5);
// Four times the cells, so a map made in linear time comes to about 4; the limit leaves room for
// the larger one missing the caches more.
const bench::Ratio kGrass("the grass map of 2048 x 2048 cells against 1024 x 1024", "GrassMap/2048",
                          "GrassMap/1024", 6);
const bench::Ratio kGrassMemory("bytes a cell at the peak of the grass map of 8192 x 8192",
                                GrassMapBytesPerCell, 6);

}  // namespace
