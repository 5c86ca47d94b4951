// The AppImage that the build makes, run by its runtime: what it holds, and how a damaged copy
// ends.
#include <gmock/gmock.h>

#include "qor/base/file.h"
#include "qor/base/process.h"
#include "tests/support/paths.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using testing::HasSubstr;

class AppImage : public testing::Test {
 protected:
  AppImage() : image_(qor::ReadTextFile(test::AppImage()).value_or("")) {}

  // Runs a copy of the AppImage made of `bytes`, from the test's folder.
  qor::ProcessResult Run(std::string_view bytes, std::vector<std::string> arguments = {}) const {
    const fs::path copy = folder_.Write("Varnok.AppImage", bytes);
    fs::permissions(copy, fs::perms(0755));
    arguments.insert(arguments.begin(), copy);
    const std::optional<qor::ProcessResult> run = qor::RunProcess({.arguments = arguments,
                                                                   .folder = folder_.path(),
                                                                   .capture_output = true,
                                                                   .merge_errors = true});
    EXPECT_TRUE(run);
    return run.value_or(qor::ProcessResult{-1, ""});
  }

  // Where the runtime says that its file system image begins.
  size_t Offset() const { return std::stoul(Run(image_, {"--appimage-offset"}).output); }

  const test::TempDir folder_;
  const std::string image_;
};

TEST_F(AppImage, HoldsWhatAPlayersStartNeeds) {
  ASSERT_GT(image_.size(), 1u << 20);
  const qor::ProcessResult unpacked = Run(image_, {"--appimage-extract"});
  ASSERT_EQ(unpacked.exit_code, 0) << unpacked.output;
  const fs::path root = folder_ / "squashfs-root";
  EXPECT_EQ(fs::read_symlink(root / "AppRun"), "varnok");
  EXPECT_EQ(fs::read_symlink(root / ".DirIcon"), "varnok-ostrel.png");
  EXPECT_THAT(qor::ReadTextFile(root / "varnok-ostrel.desktop").value_or(""),
              HasSubstr("\nExec=varnok\nIcon=varnok-ostrel\n"));
  for (const char* const file :
       {"varnok", "libqorruntime.so", "libqorgpu-vnnative.so", "libSDL3.so.0", "libspdlog.so.1.10",
        "data/shaders/varnok-shaders.list", "glyphs/keyboard/WASD.png", "licences/sdl3.txt",
        "licences/ffmpeg.txt", "licences/simde.txt", "licences/spdlog.txt", "licences/fuse3.txt"}) {
    EXPECT_TRUE(fs::exists(root / file)) << file;
  }
  // The program holds the FFmpeg that it needs, and so none of the codec libraries of Debian's.
  EXPECT_FALSE(fs::exists(root / "libavcodec.so.59"));
  // The program lies in the image as it is, so that its start copies its pages instead of
  // unpacking them.
  const std::string program = qor::ReadTextFile(root / "varnok").value_or("");
  ASSERT_GT(program.size(), 8u << 20);
  EXPECT_NE(image_.find(program.substr(program.size() / 2, 4096)), image_.npos);
  // The libraries that it brings find each other beside themselves.
  const std::optional<qor::ProcessResult> dynamic = qor::RunProcess(
      {.arguments = {"readelf", "-dW", root / "libspdlog.so.1.10"}, .capture_output = true});
  ASSERT_TRUE(dynamic);
  EXPECT_THAT(dynamic->output, HasSubstr("(RUNPATH)            Library runpath: [$ORIGIN]"));
}

TEST_F(AppImage, ADamagedCopyEndsWithItsReason) {
  const size_t offset = Offset();
  ASSERT_GT(offset, 0u);
  ASSERT_LT(offset, image_.size());
  std::string unmarked = image_, unsigned_image = image_, untabled = image_;
  unmarked.replace(8, 3, "\0\0\0", 3);
  unsigned_image.replace(offset, 4, "none");
  // The id table's start in the super block, far past the image.
  untabled.replace(offset + 48, 8, "\xF0\xFF\xFF\xFF\0\0\0\0", 8);
  const struct {
    const char* name;
    std::string bytes;
    const char* reason;
  } kDamaged[] = {
      {"cut inside its image", image_.substr(0, offset + (image_.size() - offset) / 2),
       "(its file system image is cut short)"},
      {"cut after its runtime", image_.substr(0, offset), "(no file system image follows"},
      {"without its mark", unmarked, "(it carries no AppImage type 2 mark at offset 8)"},
      {"without its image's signature", unsigned_image, "(no file system image follows"},
      {"with a damaged image", untabled, "download it again."},
  };
  for (const auto& damaged : kDamaged) {
    const qor::ProcessResult run = Run(damaged.bytes);
    EXPECT_EQ(run.exit_code, 1) << damaged.name << ": " << run.output;
    EXPECT_THAT(
        run.output,
        HasSubstr("Varnok.AppImage cannot start: the AppImage is damaged: download it again"))
        << damaged.name;
    EXPECT_THAT(run.output, HasSubstr(damaged.reason)) << damaged.name;
  }
}

}  // namespace
