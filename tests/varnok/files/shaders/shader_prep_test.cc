/*
 * Prepares a shader storage from a list that says where each shader lies in the executable's image
 * or in an archive, and checks what is stored. The fixture builds a game folder, a shipped folder
 * and an empty cache, with three shaders whose places and hashes match the list. Prepare runs the
 * whole step and can be repeated on the same cache; the tests change the list or the cache between
 * runs and then read back the storage, the marker file and the log. The marker stands for a
 * complete run, so a later start can skip the work. The last test calls the search alone with
 * sizes that overflow.
 */
#include "varnok/files/shaders/shader_prep.h"

#include <gmock/gmock.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <xxhash.h>

#include "prismark/draw/storage/storage_format.h"
#include "qor/base/binary_writer.h"
#include "qor/base/file.h"
#include "qor/graphics/shader/storage_file.h"
#include "sample/tools/formats/archive_writer.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "varnok/app/info/folders.h"
#include "varnok/app/info/game_folder.h"
#include "varnok/files/shaders/shader_search.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
namespace ysh = qor::graphics::shader_storage_file;

constexpr uint32_t kImageAddress = 0x82000000;

// Makes the bytes of `count` 32-bit words, different for each seed used here, so that no two
// shaders share a hash. Seed 1 starts with 37, 48, 59.
std::vector<uint8_t> Words(uint32_t seed, size_t count) {
  std::vector<uint8_t> bytes(4 * count);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(seed * 37 + i * 11);
  return bytes;
}

uint64_t Hash(std::span<const uint8_t> bytes) { return XXH3_64bits(bytes.data(), bytes.size()); }

// The names of the files that anyone opens in a folder while the object lives, as the kernel
// tells them.
class OpenedFiles {
 public:
  // Without the nonblocking flag, the last read in Take would wait for another event instead of
  // ending the loop.
  explicit OpenedFiles(const fs::path& folder) : inotify_(inotify_init1(IN_NONBLOCK)) {
    EXPECT_GE(inotify_add_watch(inotify_, folder.c_str(), IN_OPEN), 0) << folder;
  }
  // A copy would close the same descriptor a second time.
  OpenedFiles(const OpenedFiles&) = delete;
  ~OpenedFiles() { close(inotify_); }

  // Those since the last call. The kernel queues an event before the open returns.
  std::vector<std::string> Take() {
    std::vector<std::string> names;
    // The events are read in place through a cast, so the buffer needs their alignment.
    alignas(inotify_event) char buffer[4096];
    for (ssize_t size; (size = read(inotify_, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < size;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // An event about the watched folder itself has no name and is kept as an empty string, so
        // opening the folder counts too.
        names.emplace_back(event->len > 0 ? event->name : "");
        // Events vary in size: `len` covers the name with its padding zeros, and the next event
        // begins right after it.
        at += sizeof(inotify_event) + event->len;
      }
    }
    return names;
  }

 private:
  int inotify_;
};

// A shader in the executable, one in an archive and one there that needs a patch.
class ShaderPrepTest : public ::testing::Test {
 protected:
  // Lays the files out to match WriteList. The image has its shader at 0x100; the archive entry
  // has 64 bytes of zeros, then 12 bytes of one shader and at 76 the 20 bytes of the other, which
  // is stored unpatched.
  void SetUp() override {
    image_bytes.resize(0x400);
    std::ranges::copy(in_image, image_bytes.begin() + 0x100);
    std::vector<uint8_t> entry(64);
    entry.insert(entry.end(), in_archive.begin(), in_archive.end());
    entry.insert(entry.end(), stored_patched.begin(), stored_patched.end());
    game.Write("dist/xenon/shaders.plbk", sample::WriteArchive({{"fx/a b.res", entry}}));
    patched = stored_patched;
    patched[4] ^= 0x0F;  // Word 1, mask 0x0F over its stored bytes read little-endian.

    qor::BinaryWriter pmx(std::endian::little);
    pmx.Text("PMPS");
    for (const uint32_t word : {2, 96, 0}) pmx.U32(word);
    shipped.Write("sample.pmx", pmx.bytes());
    WriteList(Hash(patched));
  }

  // Writes one line per shader: hash, type, number of words and place. The two parameters let a
  // test spoil the last hash or the archive's name. A space in an entry's name is written %20, and
  // the last line's 1:0000000F changes word 1 by that mask.
  void WriteList(uint64_t patched_hash, std::string_view archive = "dist/xenon/shaders.plbk") {
    shipped.Write("varnok-shaders.list",
                  fmt::format("# header 5955534820201219\n"
                              "{:016x} v 4 xex {:x}\n"
                              "\n"
                              "{:016x} p 3 plbk {} fx/a%20b.res 64\n"
                              "{:016x} p 5 plbk {} fx/a%20b.res 76 1:0000000F\n",
                              Hash(in_image), kImageAddress + 0x100, Hash(in_archive), archive,
                              patched_hash, archive));
  }

  void Prepare() {
    PrepareShaders(shipped.path(), game.path(), cache.path(),
                   {.address = kImageAddress, .bytes = image_bytes});
  }

  fs::path storage() const { return ysh::GetFolder(cache.path()) / ysh::GetFileName(kTitleId); }
  // Present only after a run that stored every listed shader.
  fs::path marker() const { return ysh::GetFolder(cache.path()) / "varnok-prepared.txt"; }

  // A storage that does not exist gives an empty list, so a test can compare without checking for
  // the file first.
  std::vector<uint64_t> StoredHashes() const {
    const std::vector<uint8_t> file = qor::ReadFile(storage()).value_or(std::vector<uint8_t>());
    std::vector<uint64_t> hashes;
    for (const ysh::Record& record : ysh::Parse(file).records) hashes.push_back(record.hash);
    return hashes;
  }

  test::TempDir game, shipped, cache;
  std::vector<uint8_t> image_bytes;
  const std::vector<uint8_t> in_image = Words(1, 4), in_archive = Words(2, 3),
                             stored_patched = Words(3, 5);
  std::vector<uint8_t> patched;
};

TEST_F(ShaderPrepTest, StoresEveryListedShaderOnceAndThenKnowsItIsDone) {
  test::LogCapture log;
  Prepare();
  // The third hash is that of the patched bytes, so the patch must be applied before the shader is
  // checked and stored.
  EXPECT_THAT(StoredHashes(),
              ::testing::UnorderedElementsAre(Hash(in_image), Hash(in_archive), Hash(patched)));
  EXPECT_TRUE(ysh::HasCurrentHeader(qor::ReadFile(storage()).value()));
  ASSERT_TRUE(qor::IsFile(marker()));
  const auto pipelines = qor::ReadFile(PipelineStorageFile(cache.path()));
  ASSERT_TRUE(pipelines);
  EXPECT_EQ(qor::AsText(*pipelines).substr(0, 4), prismark::storage::kMagic);
  // More than the header alone shows that the storage has content behind it.
  EXPECT_GT(pipelines->size(), prismark::storage::kHeaderSize);
  EXPECT_TRUE(log.Has("3 shaders from the game files (0 already there, 0 failed)"));

  Prepare();
  EXPECT_TRUE(log.Has("VN shaders: prepared already"));
}

TEST_F(ShaderPrepTest, AStartWhoseMarkerMatchesOpensNoArchive) {
  // The watch starts after SetUp has written the archive, so only opens by Prepare are counted.
  OpenedFiles opened(game.path() / "dist/xenon");
  Prepare();
  ASSERT_TRUE(fs::exists(marker()));
  // This first run shows that the watch does see the archive being opened; without it, the empty
  // result below would prove nothing.
  EXPECT_THAT(opened.Take(), ::testing::Contains("shaders.plbk"));

  test::LogCapture log;
  Prepare();
  EXPECT_TRUE(log.Has("VN shaders: prepared already"));
  EXPECT_THAT(opened.Take(), ::testing::IsEmpty());
}

TEST_F(ShaderPrepTest, AWrongHashOrAMissingArchiveLeavesNoMarker) {
  // One wrong hash costs only its own shader: the other two are stored, but the missing marker
  // makes the next start try again.
  WriteList(Hash(patched) + 1);
  Prepare();
  EXPECT_FALSE(fs::exists(marker()));
  EXPECT_EQ(StoredHashes().size(), 2u);

  WriteList(Hash(patched), "dist/xenon/none.plbk");
  Prepare();
  EXPECT_FALSE(fs::exists(marker()));
  // With the list whole again, the next run adds the missing shader, and the two stored earlier do
  // not appear twice.
  WriteList(Hash(patched));
  Prepare();
  EXPECT_TRUE(fs::exists(marker()));
  EXPECT_EQ(StoredHashes().size(), 3u);
}

TEST_F(ShaderPrepTest, AStorageOfAnotherHeaderIsStartedAnew) {
  const std::vector<uint8_t> foreign = Words(9, 2);
  // The header differs from the current one, but a well-formed record follows it, so the header
  // alone must cause the storage to be dropped.
  std::vector<uint8_t> file{'Y', 'U', 'S', 'H', 0x20, 0x20, 0x01, 0x01};
  const std::vector<uint8_t> record =
      ysh::Serialize({qor::graphics::xenos::ShaderType::kVertex, Hash(foreign), foreign});
  file.insert(file.end(), record.begin(), record.end());
  fs::create_directories(storage().parent_path());
  ASSERT_TRUE(qor::WriteFileAtomic(storage(), file));
  Prepare();
  EXPECT_TRUE(ysh::HasCurrentHeader(qor::ReadFile(storage()).value()));
  EXPECT_THAT(StoredHashes(), ::testing::Not(::testing::Contains(Hash(foreign))));
  EXPECT_EQ(StoredHashes().size(), 3u);
}

TEST_F(ShaderPrepTest, SizesThatWouldWrapIn32BitsFindNothing) {
  // Four times the words is the shader's own 16 or 12 bytes once the top bit is lost.
  const ShaderList list = ShaderList::Parse(
      fmt::format("{:016x} v {} xex {:x}\n"
                  "{:016x} p {} plbk dist/xenon/shaders.plbk fx/a%20b.res 64\n"
                  "{:016x} p 3 plbk dist/xenon/shaders.plbk fx/a%20b.res 4294967295\n",
                  Hash(in_image), 0x40000004, kImageAddress + 0x100, Hash(in_archive), 0x40000003,
                  Hash(in_archive)));
  // All three lines are accepted by the parser, so it is the search that must turn them down. For
  // the last one, four times 4294967295 is 0xFFFFFFFC in 32 bits, and adding the offset 64 wraps
  // to an end of 60, which would seem to lie inside the entry of 96 bytes.
  ASSERT_EQ(list.lines.size(), 3u);
  EXPECT_THAT(FindShaders(list, {.address = kImageAddress, .bytes = image_bytes}, game.path()),
              ::testing::IsEmpty());
}

}  // namespace
}  // namespace varnok
