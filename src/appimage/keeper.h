// Takes away what the runtime put in the temporary folder, its mount or its unpacked folder, when
// the runtime ends without doing so itself: killed by a signal that no program can catch. A small
// process of its own, started before anything is made, waits for the runtime's end and clears up
// after it unless the runtime said that it has. Main thread.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <sys/types.h>

typedef struct {
  pid_t pid;
  // The runtime's end of the socket that the keeper waits on; its closing is the runtime's end.
  int socket;
} Keeper;

// False, once the standard error says why, when the keeper cannot be started; the runtime then
// goes on without.
bool StartKeeper(Keeper* keeper);
// Has the keeper make the folder that MakeTempFolder makes, and take it away, unmounted first when
// `mounted`, unless the runtime releases it: the folder is the keeper's from the moment that it
// exists. Made by the runtime itself when there is no keeper.
bool MakeKeptFolder(Keeper* keeper, const char* prefix, const char* name, bool mounted, char* path,
                    size_t size);
// The runtime has taken the folder away itself: the keeper ends without touching anything.
void ReleaseKeeper(Keeper* keeper);
