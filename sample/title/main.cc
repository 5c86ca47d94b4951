/*
 * Enters the program, prepares what the game relies on, and runs it between two reports.
 */
#include "sample/title/base/options.h"
#include "sample/title/base/report.h"
#include "sample/title/game/game.h"

using Constructor = void (*)();
extern "C" void StrayJump();
extern "C" const Constructor __init_array_start[], __init_array_end[];

extern "C" void xstart() {
  // Globals with constructors have to be built before the options and the game use them.
  for (const Constructor* run = __init_array_start; run != __init_array_end; ++run) (*run)();
  sample::LoadOptions();
  sample::Report("started");
  if (sample::Option("stray_jump")) StrayJump();
  sample::RunGame();
  sample::Report("ended");
}
