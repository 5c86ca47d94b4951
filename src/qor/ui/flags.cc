/*
 * Defines the flags that control how the window opens and how the picture is presented, along with
 * one string for a key binding. Each definition carries its default, its group and its help text.
 */
#include "qor/ui/flags.h"

using qor::cvar::Lifecycle;

QOR_DEFINE_BOOL(fullscreen, false, "Display", "Start in fullscreen",
                {.lifecycle = Lifecycle::kRequiresRestart});
QOR_DEFINE_INT32(monitor, 0, "Display", "Display to open on: 0 the default one, n the n-th listed",
                 {.lifecycle = Lifecycle::kRequiresRestart});
// The range starts at 0 because 0 is a value of its own: the code that reads it has to put 1280 in
// its place.
QOR_DEFINE_INT32(window_width, 0, "Display", "Width of the window at start (0: 1280)",
                 {.lifecycle = Lifecycle::kRequiresRestart, .minimum = 0, .maximum = 16384});
QOR_DEFINE_INT32(window_height, 0, "Display", "Height of the window at start (0: 720)",
                 {.lifecycle = Lifecycle::kRequiresRestart, .minimum = 0, .maximum = 16384});
// A further way to start needs its word here as well as in the code that reads the flag.
QOR_DEFINE_STRING(window_start, "normal", "Display",
                  "How the window starts: normal, background (without the focus) or hidden",
                  {.lifecycle = Lifecycle::kInitOnly,
                   .allowed = {"normal", "background", "hidden"}});
QOR_DEFINE_BOOL(present_letterbox, true, "Display",
                "Keep the shape of the game's picture with bars instead of stretching it");
QOR_DEFINE_STRING(bind_achievements, "", "Input/Keybinds",
                  "Reserved for an achievements overlay; the runtime draws none");
