/*
 * Passes the menu's calls on to the guest driver, the sound, the chat state and the renderer. Most
 * methods only forward; those that ask the renderer for an answer turn its "not yet" into an empty
 * optional. The shader progress differs: its source is looked up once, when the link is made, and
 * every later query goes through that stored pointer.
 */
#include "varnok/menu/core/game_link.h"

#include <dlfcn.h>

#include "prismark/prismark.h"
#include "qor/cvar/registry.h"
#include "varnok/files/audio/sound_player.h"
#include "varnok/guest/frame_rate.h"
#include "varnok/guest/options.h"
#include "varnok/online/comms/state/chat_state.h"

namespace varnok::menu {
namespace {

// Null unless that plug-in is loaded already.
void* PluginExport(std::string_view plugin, const char* name) {
  // "vnnative", for example, gives "libqorgpu-vnnative.so".
  const std::string file = "libqorgpu-" + std::string(plugin) + ".so";
  // With RTLD_NOLOAD this only finds a library that is already in the process, but a hit still
  // adds a reference, which the `dlclose` below gives back.
  void* library = dlopen(file.c_str(), RTLD_NOLOAD | RTLD_NOW);
  if (!library) return nullptr;
  void* address = dlsym(library, name);
  // The runtime keeps it loaded.
  dlclose(library);
  return address;
}

}  // namespace

// The native renderer's flag wins. Without it, the first plug-in in the list that is loaded and
// exports the symbol is taken; null means that nobody can report progress.
GameLink::ProgressFunction GameLink::FindShaderProgress() {
  if (qor::cvar::Query<bool>("prismark")) return prismark::StorageProgress;
  for (std::string_view plugin : {"xenos", "vnnative"}) {
    if (void* address = PluginExport(plugin, "qor_gpu_shader_storage_progress")) {
      // `dlsym` carries no type, so the plug-in's export must match `ProgressFunction` exactly:
      // four `uint32_t` pointers and no result.
      return reinterpret_cast<ProgressFunction>(address);
    }
  }
  return nullptr;
}

// The pointer is const: a plug-in loaded after this point is not found, nor does a later change of
// the flag switch the source.
GameLink::GameLink() : shader_progress_(FindShaderProgress()) {}

// The `varnok::` is needed here and below: inside the class the bare name means the method itself,
// which would call itself without end.
DriverStage GameLink::MenuDriverStage() const { return varnok::MenuDriverStage(); }
bool GameLink::LevelLoaded() const { return varnok::LevelLoaded(); }
bool GameLink::LoadingScreenShown() const { return varnok::LoadingScreenShown(); }
void GameLink::StartAutoJoin(std::string_view target) { varnok::StartAutoJoin(target); }
void GameLink::StartTutorial() { varnok::StartTutorial(); }
void GameLink::LeaveMatch() { varnok::LeaveMatch(); }
void GameLink::SuicideNow() { varnok::SuicideNow(); }
void GameLink::FlashCall(std::string_view call) { varnok::FlashCall(call); }
void GameLink::PressStartForPlayer() { varnok::PressStartForPlayer(); }
void GameLink::RunPauseAction(int action) { varnok::RunPauseAction(action); }
void GameLink::PressVn(const std::vector<uint16_t>& masks) { varnok::PressVn(masks); }
std::map<std::string, ScoreTally> GameLink::TakeScoreEvents() { return varnok::TakeScoreEvents(); }

void GameLink::GameCommand(std::string_view command, std::string_view arguments) {
  varnok::GameCommand(command, arguments);
}

int GameLink::Team() const { return comms::Team(); }
int GameLink::SystemFrameCap() const { return varnok::SystemFrameCap(); }
void GameLink::SetGameAudioMuted(bool muted) { varnok::SetGameAudioMuted(muted); }
void GameLink::PlayMenuMusic(const std::filesystem::path& file, bool play) {
  varnok::PlayMenuMusic(file, play);
}

bool GameLink::RendererOn() const { return qor::cvar::Query<bool>("prismark"); }
bool GameLink::RendererDraws() const { return prismark::Renders(); }

std::optional<GameLink::ShaderProgress> GameLink::shader_progress() const {
  if (!shader_progress_) return std::nullopt;
  ShaderProgress progress;
  shader_progress_(&progress.queued, &progress.done, &progress.loading, &progress.finished);
  return progress;
}

void GameLink::GpuBenchmarkStart() { prismark::GpuBenchmarkStart(); }
void GameLink::NoteGameMenu() { prismark::NoteGameMenu(); }

std::optional<double> GameLink::GpuBenchmarkResult() const {
  // Left unset on purpose: it is read only after the renderer has returned true and filled it.
  double milliseconds;
  if (!prismark::GpuBenchmarkResult(&milliseconds)) return std::nullopt;
  return milliseconds;
}

std::optional<GameLink::NisAnswer> GameLink::NisSupport() const {
  NisAnswer answer;
  // Empty means not known yet, while an answer whose `runs` is false is a definite no.
  if (!prismark::NisSupport(&answer.runs, &answer.gpu)) return std::nullopt;
  return answer;
}

std::optional<GameLink::TemporalAnswer> GameLink::TemporalSupport() const {
  TemporalAnswer answer;
  if (!prismark::TemporalSupport(&answer.fsr4, &answer.fsr31, &answer.xess, &answer.dlss)) {
    return std::nullopt;
  }
  return answer;
}

}  // namespace varnok::menu
