// The AppImage runtime's reading of its file system image: a small real image that mksquashfs
// makes at the start, with the bytes that each input names changed. The input is a row of changes,
// three bytes each: where (two bytes, in the super block and the metadata that follows the data, or
// with the top bit set anywhere in the image) and the byte to put there. Each damaged image goes
// through the runtime's checks of its tables and tree; one that passes them is read as the mount
// and the unpacking read it: every entry's inode, status, link target and file bytes, and lookups
// of names. A library fault on an image that the checks let through is a finding.
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "appimage/image.h"
#include "qor/base/file.h"
#include "qor/base/process.h"
#include "tests/fuzz/fuzz_input.h"

// The library's headers and those that include them are C's own.
extern "C" {
#include "appimage/tree.h"
#include "squashfuse/traverse.h"
}

namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The folder that the image holds: AppRun, a library, a folder of levels and a link, stored as
// the release stores them (blocks as they are, metadata compressed).
std::string MakeImage() {
  const fs::path app_dir = fuzz::ScratchFolder() / "AppDir";
  fs::create_directories(app_dir / "usr/lib");
  fs::create_directories(app_dir / "usr/share/game/levels");
  WriteFile(app_dir / "AppRun", "#!/bin/sh\nexit 7\n");
  WriteFile(app_dir / "usr/lib/libgame.so", std::string(140000, 'x'));
  WriteFile(app_dir / "usr/share/game/levels/first.txt", "first level");
  WriteFile(app_dir / "usr/share/game/levels/second.txt", std::string(3000, 's'));
  fs::create_directory_symlink("usr/lib", app_dir / "lib");
  const fs::path image = fuzz::ScratchFolder() / "image.squashfs";
  const std::optional<qor::ProcessResult> made = qor::RunProcess(
      {.arguments = {"mksquashfs", app_dir, image, "-noappend", "-quiet", "-no-progress", "-comp",
                     "lz4", "-Xhc", "-noD", "-b", "128K", "-root-owned"},
       .capture_output = true,
       .merge_errors = true});
  fuzz::Require(made && made->exit_code == 0);
  return qor::ReadTextFile(image).value();
}

const std::string& Image() {
  static const std::string image = MakeImage();
  return image;
}

uint64_t LittleAt(const std::string& bytes, size_t at) {
  uint64_t value = 0;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

std::string Damage(const uint8_t* data, size_t size) {
  std::string image = Image();
  const uint64_t used = LittleAt(image, 40), inodes = LittleAt(image, 64);
  const uint64_t metadata = kSquashfsSuperBlockSize + (used - inodes);
  for (size_t at = 0; at + 3 <= size; at += 3) {
    const unsigned where = data[at] | (data[at + 1] & 0x7F) << 8;
    uint64_t place = where % metadata;
    if (data[at + 1] & 0x80) {
      place = where % image.size();
    } else if (place >= kSquashfsSuperBlockSize) {
      place += inodes - kSquashfsSuperBlockSize;
    }
    image[place] = static_cast<char>(data[at + 2]);
  }
  return image;
}

// Reads the whole tree as the unpacking does, and looks each entry up again by its path as the
// mount does.
void ReadTree(sqfs* fs) {
  sqfs_traverse walk;
  if (sqfs_traverse_open(&walk, fs, sqfs_inode_root(fs)) != SQFS_OK) return;
  sqfs_err error = SQFS_OK;
  std::vector<char> buffer(1 << 17);
  while (sqfs_traverse_next(&walk, &error)) {
    if (walk.dir_end) continue;
    sqfs_inode inode;
    if (sqfs_inode_get(fs, &inode, walk.entry.inode) != SQFS_OK) continue;
    // What a status answer looks up: the owner and the group.
    sqfs_id_t owner = 0, group = 0;
    sqfs_id_get(fs, inode.base.uid, &owner);
    sqfs_id_get(fs, inode.base.guid, &group);
    if (S_ISREG(inode.base.mode)) {
      for (uint64_t at = 0; at < inode.xtra.reg.file_size;) {
        sqfs_off_t read = static_cast<sqfs_off_t>(buffer.size());
        if (sqfs_read_range(fs, &inode, static_cast<sqfs_off_t>(at), &read, buffer.data()) !=
                SQFS_OK ||
            read <= 0) {
          break;
        }
        at += static_cast<uint64_t>(read);
      }
    } else if (S_ISLNK(inode.base.mode)) {
      size_t link_size = buffer.size();
      sqfs_readlink(fs, &inode, buffer.data(), &link_size);
    }
    sqfs_inode found;
    bool exists = false;
    if (sqfs_inode_get(fs, &found, sqfs_inode_root(fs)) == SQFS_OK) {
      sqfs_lookup_path(fs, &found, walk.path, &exists);
    }
  }
  sqfs_traverse_close(&walk);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string image = Damage(data, size);
  uint8_t super_block[kSquashfsSuperBlockSize];
  std::memcpy(super_block, image.data(), sizeof super_block);
  // As the runtime reads its image: first the super block's own fields, then its tables.
  ImageLayout layout;
  if (ReadPayload(reinterpret_cast<const uint8_t*>(image.data()), image.size(), 0, image.size(),
                  &layout) != kImageFine) {
    return 0;
  }
  ImageTables tables;
  const uint64_t inodes = LittleAt(image, 64), used = LittleAt(image, 40);
  if (used > image.size() || inodes >= used ||
      CheckTables(super_block, reinterpret_cast<const uint8_t*>(image.data()) + inodes,
                  used - inodes, &tables) != kImageFine) {
    return 0;
  }
  const int fd = memfd_create("image", MFD_CLOEXEC);
  fuzz::Require(fd >= 0 &&
                write(fd, image.data(), image.size()) == static_cast<ssize_t>(image.size()));
  sqfs fs;
  std::memset(&fs, 0, sizeof fs);
  if (sqfs_init(&fs, fd, 0) == SQFS_OK) {
    if (ImageTreeHoldsTogether(&fs)) ReadTree(&fs);
    sqfs_destroy(&fs);
  }
  close(fd);
  return 0;
}
