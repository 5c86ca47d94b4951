#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "varnok/guest/menu_driver.h"

namespace varnok::menu {

// The running game as the menu sees it: the menu driver, the sound and the renderer. This class
// reaches the real ones; it is virtual so that the pages also run without a game.
class GameLink {
 public:
  // How far the stored pipelines have been made.
  struct ShaderProgress {
    uint32_t queued = 0;
    uint32_t done = 0;
    uint32_t loading = 0;
    uint32_t finished = 0;
  };
  struct NisAnswer {
    bool runs = false;
    std::string gpu;
  };
  struct TemporalAnswer {
    bool fsr4 = false;
    bool fsr31 = false;
    bool xess = false;
    bool dlss = false;
  };

  GameLink();
  virtual ~GameLink() = default;

  // As in "varnok/guest/menu_driver.h".
  virtual DriverStage MenuDriverStage() const;
  bool InMatch() const { return MenuDriverStage() == kStageMatch; }
  virtual bool LevelLoaded() const;
  virtual bool LoadingScreenShown() const;
  virtual void StartAutoJoin(std::string_view target);
  virtual void StartTutorial();
  virtual void LeaveMatch();
  virtual void SuicideNow();
  virtual void GameCommand(std::string_view command, std::string_view arguments);
  virtual void FlashCall(std::string_view call);
  virtual void PressStartForPlayer();
  virtual void RunPauseAction(int action);
  virtual void PressVn(const std::vector<uint16_t>& masks);
  virtual std::map<std::string, ScoreTally> TakeScoreEvents();

  virtual int Team() const;
  virtual int SystemFrameCap() const;
  virtual void SetGameAudioMuted(bool muted);
  // Keeps one looping sound, and acts only on a change.
  virtual void PlayMenuMusic(const std::filesystem::path& file, bool play);

  // The native renderer is switched on, and whether it draws the game's frames yet.
  virtual bool RendererOn() const;
  virtual bool RendererDraws() const;
  // Empty when neither the native renderer nor the plug-in can tell.
  virtual std::optional<ShaderProgress> shader_progress() const;
  virtual void GpuBenchmarkStart();
  // Each is empty until the renderer knows.
  virtual std::optional<double> GpuBenchmarkResult() const;
  virtual std::optional<NisAnswer> NisSupport() const;
  virtual std::optional<TemporalAnswer> TemporalSupport() const;
  // Any thread.
  virtual void NoteGameMenu();

 private:
  using ProgressFunction = void (*)(uint32_t* queued, uint32_t* done, uint32_t* loading,
                                    uint32_t* finished);

  static ProgressFunction FindShaderProgress();

  const ProgressFunction shader_progress_;
};

}  // namespace varnok::menu
