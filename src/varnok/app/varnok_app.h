#pragma once

#include <filesystem>

#include "qor/app/qor_app.h"

namespace varnok {

namespace menu {
class GameMenu;
struct Shell;
}  // namespace menu

// The program's application class: the one place that knows all parts of the port and starts each
// at its step of the shell's start-up.
class VarnokApp final : public qor::QorApp {
 public:
  explicit VarnokApp(qor::ui::WindowedAppContext& context);

 private:
  void OnConfigurePaths(qor::PathConfig& paths) override;
  void OnPostInitLogging() override;
  void OnPreSetup(qor::RuntimeConfig& config) override;
  std::string GpuBackend() const override;
  void OnConfigureFonts(ImFontAtlas* atlas) override;
  void OnCreateDialogs(qor::ui::ImGuiDrawer* drawer) override;
  void OnFinalizePaths(qor::PathConfig paths, Resume resume) override;
  void OnPostLoadXexImage() override;
  void OnPostSetup() override;
  void OnPreLaunchModule() override;
  void OnShutdown() override;
  void OnTearDown() override;

  // Where the game is, or is to be installed.
  std::filesystem::path GameDir() const;
  std::string GivenGameDirProblem() const;
  menu::Shell MenuShell();
  // Goes on once the game folder is settled: to the launcher when that comes first, else the game.
  void ContinueWithGame(qor::PathConfig paths, Resume resume);
  bool StartHasFailed() const;

  // The ImGui drawer owns it. Null in a run without the menu.
  menu::GameMenu* menu_ = nullptr;
};

}  // namespace varnok
