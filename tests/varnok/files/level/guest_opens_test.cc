// The game's own opens of a level's files, through the program's replacements of the kernel calls.

#include <gtest/gtest.h>

#include "prismark/scene/grass_map/grass_map.h"
#include "qor/kernel/entry_points.h"
#include "sample/tools/formats/terrain_writer.h"
#include "tests/support/runtime/test_runtime.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"
#include "varnok/files/level/level_watcher.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using namespace qor::kernel;

// Writes two small levels to a temporary game folder and runs the kernel calls of a test guest
// against it, so that a level change is started by an open and not by a direct call.
class GuestOpens : public testing::Test {
 protected:
  GuestOpens() {
    // Material 1 is "Grass", so columns 0 to 63 are grass and the others rock; a terrain without
    // grass could not show that a map was made.
    const sample::Terrain terrain{
        .materials = {"Rock", "Grass"},
        .material_at = [](uint32_t column, uint32_t) { return column < 64 ? 1 : 0; },
        .water_height = 3.5f};
    for (const char* level : {"wake", "iwo"}) {
      folder_.Write(fs::path("game/dist/xenon/levels") / level / "terrain-00.plbk",
                    sample::WriteArchive(sample::WriteTerrain(terrain)));
    }
    SetLevelGameRoot(folder_ / "game");
  }

  Ptr<ObjectAttributes> Attributes(std::string_view path) {
    // The length leaves out a closing zero, and the record, its string and the text are all placed
    // in guest memory, since the call takes guest addresses.
    const auto length = static_cast<uint16_t>(path.size());
    const auto name = guest_.New(AnsiString{length, length, guest_.NewText(path)});
    return guest_.New(ObjectAttributes{0, Ptr<const AnsiString>(name.address()), 0});
  }

  // Waits until the level's thread has handed its grass map over.
  bool GrassMapGiven(uint64_t after_version) {
    // A cell size of -1, which stands for a map without cells, also ends the wait, so callers
    // check the size afterwards.
    return test::WaitUntil([&] {
      const auto map = prismark::CurrentGrassMap();
      return map->version > after_version && map->cell_size != 0;
    });
  }

  // The folder is declared before the runtime because the runtime's initializer uses its path; it
  // is also destroyed after the runtime.
  test::TempDir folder_;
  test::TestRuntime guest_{{}, {.game_data_root = folder_ / "game"}};
  Ptr<Be<Handle>> handle_ = guest_.New<Be<Handle>>();
  Ptr<IoStatusBlock> io_status_ = guest_.New<IoStatusBlock>();
};

TEST_F(GuestOpens, BothCallsOpenTheFileAndNoteTheLevel) {
  const uint64_t version = prismark::CurrentGrassMap()->version;
  // The path mixes capitals and backslashes while the file on disk is all lower case, so this also
  // covers the matching of names.
  ASSERT_EQ(guest_.Call<Status>(__imp__NtOpenFile, handle_, kGenericRead,
                                Attributes("game:\\Dist\\Xenon\\Levels\\Wake\\Terrain-00.plbk"),
                                io_status_),
            Status::kSuccess);
  EXPECT_NE(*Load(handle_), 0u);
  EXPECT_EQ(LoadedLevelFolder(), "wake");
  ASSERT_TRUE(GrassMapGiven(version));
  EXPECT_GT(prismark::CurrentGrassMap()->cell_size, 0);

  // The version is read again, as the first level's map already passes the earlier one and would
  // end the second wait at once.
  const uint64_t second_version = prismark::CurrentGrassMap()->version;
  // Clearing the handle makes the next check see what the second call stored and not what the
  // first one left.
  ASSERT_TRUE(Store(handle_, Be<Handle>{}));
  ASSERT_EQ(guest_.Call<Status>(__imp__NtCreateFile, handle_, kGenericRead,
                                Attributes("game:/dist/xenon/levels/iwo/terrain-00.plbk"),
                                io_status_, FileDisposition::kOpen),
            Status::kSuccess);
  EXPECT_NE(*Load(handle_), 0u);
  EXPECT_EQ(LoadedLevelFolder(), "iwo");
  ASSERT_TRUE(GrassMapGiven(second_version));
  EXPECT_DOUBLE_EQ(FLAGS_native_grass_water_level.Get(), 3.5);
}

TEST_F(GuestOpens, AFailedOpenIsStillNotedAndAWildRecordIsNot) {
  EXPECT_EQ(guest_.Call<Status>(__imp__NtOpenFile, handle_, kGenericRead,
                                Attributes("game:\\dist\\xenon\\levels\\gone\\terrain-00.plbk"),
                                io_status_),
            Status::kObjectNameNotFound);
  EXPECT_EQ(LoadedLevelFolder(), "gone");
  // The attributes are given as a bare address instead of a record made by Attributes, so there is
  // no name to take a level from and the noted one stays.
  EXPECT_EQ(guest_.Call<Status>(__imp__NtOpenFile, handle_, kGenericRead, 0x20000000u, io_status_),
            Status::kAccessViolation);
  EXPECT_EQ(LoadedLevelFolder(), "gone");
  // The thread of the missing level ends with its warning; wait for it before the folder goes.
  ASSERT_TRUE(test::WaitUntil([] { return prismark::CurrentGrassMap()->cell_size == -1; }));
}

}  // namespace
}  // namespace varnok
