// Starts the AppImage's AppRun as an AppImage start does and waits for it. Main thread.
#pragma once

// Holds back the signals that ask a program to end until RunAppRun has started AppRun, which then
// gets them: so that none ends the runtime while it makes what AppRun needs and has not yet told
// its keeper of it.
void HoldEndingSignals(void);

// Runs `app_dir`/AppRun with `arguments` (NULL-terminated), with APPIMAGE, APPDIR, ARGV0 and OWD
// set, and passes on to it the signals that ask a program to end. Its exit code, 128 and the
// signal's number when a signal ended it, or 127 when it could not be started. `server_device`,
// unless it is -1, is the FUSE device that serves `app_dir`: the child closes it before anything
// else, so that only the runtime holds it and the kernel ends the mount's connection whenever the
// runtime ends, even while the child's start of AppRun waits on it.
int RunAppRun(const char* app_dir, int server_device, const char* app_image, const char* argv0,
              char* const arguments[]);
