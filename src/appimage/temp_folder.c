/*
 * Makes uniquely named folders under TMPDIR, or /tmp where that is unset or empty, and removes
 * whole trees from the bottom up.
 */
#define _GNU_SOURCE
#include "temp_folder.h"

#include <errno.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// As much of the AppImage's name as tells one mount from another in a listing.
enum { kNameShown = 8 };

bool MakeTempFolder(const char* prefix, const char* name, char* path, size_t size) {
  const char* base = getenv("TMPDIR");
  if (base == NULL || base[0] == '\0') base = "/tmp";
  const int length = snprintf(path, size, "%s/%s%.*sXXXXXX", base, prefix, kNameShown, name);
  const bool fits = length >= 0 && (size_t)length < size;
  // A path cut short sets no errno of its own, and the message below prints errno.
  if (!fits) errno = ENAMETOOLONG;
  if (!fits || mkdtemp(path) == NULL) {
    fprintf(stderr, "The AppImage could not make a folder in %s: %s\n", base, strerror(errno));
    return false;
  }
  return true;
}

// FTW_DEPTH reports a folder as FTW_DP after its contents, so rmdir finds it empty; returning 0
// keeps the walk going when a removal fails.
static int RemoveEntry(const char* path, const struct stat* status, int type, struct FTW* walk) {
  (type == FTW_DP ? rmdir : unlink)(path);
  return 0;
}

void RemoveTree(const char* path) { nftw(path, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }
