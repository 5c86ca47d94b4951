#pragma once

#include <filesystem>

#include "qor/app/qor_app.h"

namespace varnok {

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
  void OnFinalizePaths(qor::PathConfig paths, Resume resume) override;
  void OnPostLoadXexImage() override;
  void OnPostSetup() override;
  void OnShutdown() override;

  // Where the game is, or is to be installed.
  std::filesystem::path GameDir() const;
  bool StartHasFailed() const;
};

}  // namespace varnok
