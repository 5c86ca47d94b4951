/*
 * Stands in for the game behind the menu's link, so that a test can run the menu with no game. The
 * menu's questions are answered from plain fields that the test sets; its commands are turned into
 * text and gathered in one list, in the order in which they came. Sound calls leave just their
 * latest value. No field has a lock, so the menu's calls and the test's own reads belong on one
 * thread.
 */
#pragma once

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <string>
#include <utility>
#include <vector>

#include "varnok/menu/core/game_link.h"

namespace test {

// A game that answers what a test has set, and writes down what the menu tells it.
struct FakeGame : varnok::menu::GameLink {
  varnok::DriverStage MenuDriverStage() const override { return stage; }
  bool LevelLoaded() const override { return level_loaded; }
  bool LoadingScreenShown() const override { return loading_screen; }
  int Team() const override { return team; }
  int SystemFrameCap() const override { return frame_cap; }
  bool RendererOn() const override { return renderer_on; }
  bool RendererDraws() const override { return renderer_draws; }
  std::optional<ShaderProgress> shader_progress() const override { return shaders; }
  std::optional<double> GpuBenchmarkResult() const override { return gpu_time; }
  std::optional<NisAnswer> NisSupport() const override { return nis; }
  std::optional<TemporalAnswer> TemporalSupport() const override { return temporal; }
  // The events are handed over once: the map is left empty, and a second call returns none until
  // the test fills it again. The other answers stay as set.
  std::map<std::string, varnok::ScoreTally> TakeScoreEvents() override {
    return std::exchange(score_events, {});
  }

  void StartAutoJoin(std::string_view target) override { Note("StartAutoJoin {}", target); }
  void StartTutorial() override { Note("StartTutorial"); }
  void LeaveMatch() override { Note("LeaveMatch"); }
  void SuicideNow() override { Note("SuicideNow"); }
  // The bar stays when there are no arguments, so "quit" alone is noted as "quit|".
  void GameCommand(std::string_view command, std::string_view arguments) override {
    Note("{}|{}", command, arguments);
  }
  void FlashCall(std::string_view call) override { Note("FlashCall {}", call); }
  void PressStartForPlayer() override { Note("PressStartForPlayer"); }
  void RunPauseAction(int action) override { Note("RunPauseAction {}", action); }
  // Each mask becomes four upper-case hex digits: {0x10, 0x8000} is noted as "PressVn 0010 8000".
  void PressVn(const std::vector<uint16_t>& masks) override {
    Note("PressVn {:04X}", fmt::join(masks, " "));
  }
  void GpuBenchmarkStart() override { Note("GpuBenchmarkStart"); }
  void NoteGameMenu() override { Note("NoteGameMenu"); }
  void SetGameAudioMuted(bool value) override { muted = value; }
  // The path is dropped, so a test sees whether music was asked for, not which file.
  void PlayMenuMusic(const std::filesystem::path&, bool play) override { music = play; }

  template <typename... Args>
  void Note(fmt::format_string<Args...> format, Args&&... args) {
    calls.push_back(fmt::format(format, std::forward<Args>(args)...));
  }

  varnok::DriverStage stage = varnok::kStageMainMenu;
  bool level_loaded = false;
  bool loading_screen = false;
  int team = 0;
  int frame_cap = 0;
  bool renderer_on = false;
  bool renderer_draws = false;
  std::optional<ShaderProgress> shaders;
  std::optional<double> gpu_time;
  std::optional<NisAnswer> nis;
  std::optional<TemporalAnswer> temporal;
  std::map<std::string, varnok::ScoreTally> score_events;

  // Nothing here empties the list, so it grows over the whole life of the fake.
  std::vector<std::string> calls;
  bool muted = false;
  bool music = false;
};

}  // namespace test
