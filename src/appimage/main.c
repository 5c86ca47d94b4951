// The runtime of the program's AppImage: the ELF part of the file, in front of the squashfs image
// of the application's folder. It mounts that image read-only through FUSE and runs its AppRun
// with the environment of an AppImage start, or unpacks it where FUSE cannot be used. It is linked
// with everything but the C library inside, so that it needs nothing else of the player's system.
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <libgen.h>
#include <limits.h>
#include <signal.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "image.h"
#include "keeper.h"
#include "launch.h"
#include "mount.h"
#include "sha256.h"
#include "temp_folder.h"
#include "tree.h"
#include "unpack.h"

// Where tools write the update information and the signature of an AppImage.
__attribute__((section(".upd_info"))) static const char kUpdateInformation[1024] = "";
__attribute__((section(".sha256_sig"))) static const char kSignature[1024] = "";
// Where the AppImage's maker writes the SHA-256 digests of its file system image, in hexadecimal
// digits: first of the image's metadata, which every start checks, then of the whole image, which
// --appimage-extract checks. Empty in an AppImage made without them.
__attribute__((section(".image_sha256"))) static const char kImageDigests[256] = "";

static const char kRuntimeVersion[] = "Varnok Ostrel's AppImage runtime, type 2";
static const char kUnpackedFolder[] = "squashfs-root";
static const char kOptionPrefix[] = "--appimage-";

// Exit codes of the runtime itself: any failure, and an option that it does not know.
enum { kFailed = 1, kBadOption = 2 };

// The AppImage's own file, open, and where its image lies.
typedef struct {
  char path[PATH_MAX];
  const char* name;
  int fd;
  ImageLayout layout;
  // The digests that the AppImage carries, each empty when it carries none.
  char metadata_digest[kSha256Digits + 1], image_digest[kSha256Digits + 1];
} Self;

// Read as they lie in the file, which the maker wrote after the build: what the compiler saw was
// the empty section.
static void ReadCarriedDigests(Self* self) {
  const volatile char* carried = kImageDigests;
  for (int i = 0; i < kSha256Digits; ++i) {
    self->metadata_digest[i] = carried[i];
    self->image_digest[i] = carried[kSha256Digits + i];
  }
  self->metadata_digest[kSha256Digits] = self->image_digest[kSha256Digits] = '\0';
}

static bool IsDigest(const char* digits) {
  for (int i = 0; i < kSha256Digits; ++i) {
    if (!(digits[i] >= '0' && digits[i] <= '9') && !(digits[i] >= 'a' && digits[i] <= 'f')) {
      return false;
    }
  }
  return true;
}

// Both digests as the maker writes them, or, in an AppImage made without them, no byte of either:
// a start never takes damaged digests for missing ones and skips the check.
static ImageFault CheckCarriedDigests(const Self* self) {
  bool none = true;
  for (int i = 0; i < kSha256Digits; ++i) {
    none = none && self->metadata_digest[i] == '\0' && self->image_digest[i] == '\0';
  }
  return none || (IsDigest(self->metadata_digest) && IsDigest(self->image_digest)) ? kImageFine
                                                                                   : kImageDamaged;
}

// The compressors that the runtime was built to read, as CheckImage takes them.
static uint32_t ReadableCompressions(void) {
  uint32_t readable = 0;
  for (int id = 1; id <= kLastCompression; ++id) {
    if (sqfs_decompressor_get(id) != NULL) readable |= (uint32_t)1 << id;
  }
  return readable;
}

static void SayWhyItCannotStart(const Self* self, ImageFault fault) {
  char why[256];
  if (fault == kImageCompressionUnread) {
    DescribeUnreadCompression(self->layout.compression, ReadableCompressions(), why, sizeof why);
  } else {
    snprintf(why, sizeof why, "%s", DescribeImageFault(fault));
  }
  fprintf(stderr, "%s cannot start: %s.\n", self->path, why);
}

static bool OpenSelf(Self* self) {
  if (realpath("/proc/self/exe", self->path) == NULL) {
    perror("The AppImage cannot find its own file");
    return false;
  }
  self->name = strrchr(self->path, '/') + 1;
  self->fd = open(self->path, O_RDONLY | O_CLOEXEC);
  ReadCarriedDigests(self);
  ImageFault fault = self->fd < 0 ? kImageUnreadable : ReadImageLayout(self->fd, &self->layout);
  if (fault == kImageFine) fault = CheckCarriedDigests(self);
  // Before anything reads the image's metadata to find a file in it, in every way of starting.
  if (fault == kImageFine) {
    fault = CheckImage(self->fd, &self->layout, self->metadata_digest, ReadableCompressions());
  }
  if (fault == kImageFine) fault = CheckImageTree(self->fd, self->layout.payload_offset);
  if (fault == kImageFine) return true;
  SayWhyItCannotStart(self, fault);
  return false;
}

static int PrintHelp(const Self* self) {
  printf(
      "%s runs the program that it holds. Options for the AppImage itself, given first:\n"
      "  --appimage-help                  this text\n"
      "  --appimage-version               the runtime's version\n"
      "  --appimage-offset                where the file system image begins in the file\n"
      "  --appimage-extract [PATTERN]     unpack the files (whose paths match PATTERN) into %s\n"
      "  --appimage-extract-and-run ...   unpack into a temporary folder, run, and remove it\n"
      "  --appimage-mount                 mount the image, print its folder, wait for Ctrl+C\n"
      "  --appimage-updateinformation     print the update information\n"
      "  --appimage-signature             print the signature\n"
      "APPIMAGE_EXTRACT_AND_RUN=1 in the environment unpacks too, where FUSE cannot be used.\n",
      self->name, kUnpackedFolder);
  return 0;
}

// The whole image against the digest that the AppImage carries: unpacked files are kept, so they
// are made only from an image that is as it was made.
static bool ImageIsWhole(const Self* self) {
  if (self->image_digest[0] == '\0') return true;
  char digits[kSha256Digits + 1];
  if (DigestOfRange(self->fd, self->layout.payload_offset, self->layout.payload_size, digits) &&
      strcmp(digits, self->image_digest) == 0) {
    return true;
  }
  fprintf(stderr, "%s cannot unpack: %s.\n", self->path, DescribeImageFault(kImageDamaged));
  return false;
}

static int Extract(const Self* self, const char* pattern) {
  if (!ImageIsWhole(self)) return kFailed;
  char current[PATH_MAX], folder[PATH_MAX];
  if (getcwd(current, sizeof current) == NULL) {
    perror("The AppImage cannot name the current folder");
    return kFailed;
  }
  // The current folder's path can fit where the path of the unpacked folder in it does not.
  if (snprintf(folder, sizeof folder, "%s/%s", current, kUnpackedFolder) >= (int)sizeof folder) {
    fprintf(stderr, "The AppImage could not unpack %s/%s: cannot name: %s\n", current,
            kUnpackedFolder, strerror(ENAMETOOLONG));
    return kFailed;
  }
  return UnpackImage(self->fd, self->layout.payload_offset, folder, pattern, true) ? 0 : kFailed;
}

static int ExtractAndRun(const Self* self, const char* argv0, char* const arguments[]) {
  char folder[PATH_MAX];
  HoldEndingSignals();
  Keeper keeper;
  StartKeeper(&keeper);
  int code = kFailed;
  if (MakeKeptFolder(&keeper, "appimage_extracted_", self->name, false, folder, sizeof folder)) {
    if (UnpackImage(self->fd, self->layout.payload_offset, folder, NULL, false)) {
      code = RunAppRun(folder, -1, self->path, argv0, arguments);
    }
    RemoveTree(folder);
  }
  ReleaseKeeper(&keeper);
  return code;
}

// A user's mount is taken away by fusermount3, which finds it again by its line in the system's
// mount table and reads each line into 4,096 bytes. Where the mount's folder, as the table writes
// it, and the fields before the owner's id, with room for longer ones than this runtime's, do not
// fit there, the mount would stay for good: it is not made.
enum { kMountLineRead = 4095, kMountLineBesidesFolder = 160 };

static bool MountCanBeTakenAway(const char* folder) {
  if (geteuid() == 0) return true;
  size_t written = kMountLineBesidesFolder;
  // The table writes these four as escapes of four bytes.
  for (const char* c = folder; *c != '\0'; ++c) written += strchr(" \t\n\\", *c) != NULL ? 4 : 1;
  return written <= kMountLineRead;
}

// The keeper has the folder before anything is mounted there: a runtime killed at any point leaves
// it the mount, live or cut off from its server, to take away.
static ImageMount* Mount(const Self* self, Keeper* keeper, int* code) {
  char folder[PATH_MAX];
  *code = kFailed;
  // Where the folder cannot be made, the standard error has said why.
  if (!MakeKeptFolder(keeper, ".mount_", self->name, true, folder, sizeof folder)) return NULL;
  if (!MountCanBeTakenAway(folder)) {
    fprintf(stderr,
            "The AppImage could not mount itself in %s: File name too long for fusermount3 to "
            "unmount it\n",
            folder);
    rmdir(folder);
    return NULL;
  }
  bool damaged = false;
  ImageMount* mount = MountImage(self->fd, self->layout.payload_offset, folder, &damaged);
  if (mount != NULL) {
    *code = 0;
  } else if (damaged) {
    fprintf(stderr, "%s cannot start: %s.\n", self->path, DescribeImageFault(kImageDamaged));
  } else {
    fprintf(stderr,
            "%s cannot mount itself: FUSE cannot be used here.\n"
            "Start it with --appimage-extract-and-run (or APPIMAGE_EXTRACT_AND_RUN=1 in the\n"
            "environment) to unpack it into a temporary folder and run it from there, or with\n"
            "--appimage-extract to unpack it into the current folder.\n",
            self->path);
  }
  return mount;
}

static int MountAndRun(const Self* self, const char* argv0, char* const arguments[]) {
  HoldEndingSignals();
  Keeper keeper;
  StartKeeper(&keeper);
  int code = 0;
  ImageMount* mount = Mount(self, &keeper, &code);
  if (mount != NULL) {
    code = RunAppRun(MountFolder(mount), MountDevice(mount), self->path, argv0, arguments);
    UnmountImage(mount);
  }
  ReleaseKeeper(&keeper);
  return code;
}

// Mounts and waits for Ctrl+C, or another signal that asks a program to end, which are held back
// from the start so that none ends the runtime with its image still mounted.
static int MountAndWait(const Self* self) {
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGHUP);
  sigprocmask(SIG_BLOCK, &ending, NULL);
  Keeper keeper;
  StartKeeper(&keeper);
  int code = 0;
  ImageMount* mount = Mount(self, &keeper, &code);
  if (mount != NULL) {
    printf("%s\n", MountFolder(mount));
    fflush(stdout);
    int signal = 0;
    sigwait(&ending, &signal);
    UnmountImage(mount);
  }
  ReleaseKeeper(&keeper);
  return code;
}

// The text of a section that tools fill in after the build, up to its first NUL.
static int PrintSection(const char* text, size_t size) {
  printf("%.*s\n", (int)strnlen(text, size), text);
  return 0;
}

static int RunOption(const Self* self, int argc, char** argv) {
  const char* option = argv[1] + strlen(kOptionPrefix);
  if (strcmp(option, "help") == 0) return PrintHelp(self);
  if (strcmp(option, "version") == 0) return printf("%s\n", kRuntimeVersion) < 0;
  if (strcmp(option, "offset") == 0) {
    return printf("%llu\n", (unsigned long long)self->layout.payload_offset) < 0;
  }
  if (strcmp(option, "extract") == 0) return Extract(self, argc > 2 ? argv[2] : NULL);
  if (strcmp(option, "extract-and-run") == 0) return ExtractAndRun(self, argv[0], argv + 2);
  if (strcmp(option, "mount") == 0) return MountAndWait(self);
  if (strcmp(option, "updateinformation") == 0 || strcmp(option, "updateinfo") == 0) {
    return PrintSection(kUpdateInformation, sizeof kUpdateInformation);
  }
  if (strcmp(option, "signature") == 0) return PrintSection(kSignature, sizeof kSignature);
  fprintf(stderr, "%s: unknown option %s; --appimage-help lists the AppImage's own.\n", self->name,
          argv[1]);
  return kBadOption;
}

int main(int argc, char** argv) {
  Self self;
  if (!OpenSelf(&self)) return kFailed;
  if (argc > 1 && strncmp(argv[1], kOptionPrefix, strlen(kOptionPrefix)) == 0) {
    return RunOption(&self, argc, argv);
  }
  const char* unpack = getenv("APPIMAGE_EXTRACT_AND_RUN");
  if (unpack != NULL && strcmp(unpack, "1") == 0) return ExtractAndRun(&self, argv[0], argv + 1);
  return MountAndRun(&self, argv[0], argv + 1);
}
