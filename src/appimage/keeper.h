// Takes away what the runtime put in the temporary folder, its mount or its unpacked folder, when
// the runtime ends without doing so itself: killed by a signal that no program can catch. A small
// process of its own, started before anything is made, waits for the runtime's end and clears up
// after it unless the runtime said that it has. Main thread.
#pragma once

#include <stdbool.h>
#include <sys/types.h>

typedef struct {
  pid_t pid;
  // The runtime's end of the pipe that the keeper waits on; its closing is the runtime's end.
  int pipe;
} Keeper;

// False, once the standard error says why, when the keeper cannot be started; the other calls
// then do nothing.
bool StartKeeper(Keeper* keeper);
// What the keeper is to take away: `folder`, unmounted first when `mounted`.
void KeepFolder(Keeper* keeper, const char* folder, bool mounted);
// The runtime has taken the folder away itself: the keeper ends without touching anything.
void ReleaseKeeper(Keeper* keeper);
