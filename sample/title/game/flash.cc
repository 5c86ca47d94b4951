/*
 * Matches names that arrive as text against two tables and runs the handler beside a match.
 * Commands from the menus search one table and pass their arguments on; calls of menu functions
 * search the other and pass none. Both are reported before the search, so a name without a handler
 * still leaves a trace.
 */
#include "sample/title/game/flash.h"

#include "sample/title/base/fixed_address.h"
#include "sample/title/base/options.h"
#include "sample/title/base/report.h"
#include "sample/title/game/deploy.h"
#include "sample/title/game/effects.h"
#include "sample/title/game/match.h"
#include "sample/title/game/players.h"
#include "sample/title/game/screens.h"
#include "sample/title/game/timing.h"

namespace sample {
namespace {

struct Handler {
  const char* name;
  void (*run)(const char* arguments);
};

void ReportState(const char*) {
  Report("ticks ", TicksRun());
  ReportEffects();
  ReportLocalPlayer();
}

// The others, such as setSetting and applySettings, are only reported.
constexpr Handler kCommands[] = {
    {"startTutorial", [](const char*) { OpenTutorial(); }},
    {"joinServer", [](const char*) { JoinServer(); }},
    {"doExitLevel", [](const char*) { ExitLevel(); }},
    {"loseConnection", [](const char*) { LoseConnection(); }},
    {"suicide", [](const char*) { KillLocalPlayer(); }},
    {"doSpawn", [](const char*) { Deploy(); }},
    {"selectTeam", [](const char* team) { SelectTeam(ReadNumber(team)); }},
    {"triggerLookingForSquad", [](const char*) { JoinSquad(); }},
    {"leaveSquad", [](const char*) { LeaveSquad(); }},
    {"report", ReportState},
};

constexpr Handler kFunctions[] = {
    {"_root.mainMenu.leave", [](const char*) { LeaveMainMenu(); }},
    {"_root.mainMenu.enter", [](const char*) { EnterMainMenu(); }},
    {"_root.contentMC.loader1.toggleSpawnMode", [](const char*) { ToggleSpawnMode(); }},
    {"_root.contentMC.loader1.onSpawnUp", [](const char*) { StepSpawnPoint(-1); }},
    {"_root.contentMC.loader1.onSpawnDown", [](const char*) { StepSpawnPoint(1); }},
};

template <uint32_t kCount>
void Dispatch(const Handler (&handlers)[kCount], const char* name, const char* arguments) {
  // Checked after the callers have reported, so with this option names are still reported but run
  // nothing.
  if (Option("deaf")) return;
  for (const Handler& handler : handlers) {
    if (Equal(handler.name, name)) handler.run(arguments);
  }
}

}  // namespace

ROUTINE_AT(0x826B6628, void, FlashCommand)(const char* command, const char* arguments) {
  // Handlers such as the one for selectTeam read the text, so null becomes an empty string before
  // anything uses it.
  if (!arguments) arguments = "";
  Report("command ", command, '|', arguments);
  Dispatch(kCommands, command, arguments);
}

// The screens learn all that they need from the game's own state.
ROUTINE_AT(0x82700000, void, UserInterfaceCall)(const char*) {}

ROUTINE_AT(0x82700010, void, FlashCallPath)(const char* path) {
  Report("call ", path);
  Dispatch(kFunctions, path, "");
}

ROUTINE_AT(0x82700020, void, FlashCallMethod)(const char* object, const char* method) {
  Report("method ", object, '|', method);
  // The table holds full paths, so `_root.mainMenu` and `leave` are joined to find
  // `_root.mainMenu.leave`. The temporary text lives only until Dispatch returns, so a handler
  // must not keep the pointer.
  Dispatch(kFunctions, Text(object, '.', method).c_str(), "");
}

}  // namespace sample
