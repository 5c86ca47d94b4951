#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "qor/audio/audio_system.h"
#include "qor/input/input_system.h"
#include "qor/ppc/image_info.h"
#include "qor/system/graphics_system.h"
#include "qor/system/path_config.h"

namespace qor {

namespace memory {
class Memory;
}
namespace runtime {
class FunctionDispatcher;
}
namespace system {
class GuestThread;
class KernelState;
}  // namespace system
namespace ui {
class ImGuiDrawer;
}

// The devices of a run. The guest does without one that is left out.
struct RuntimeConfig {
  // Made by the owner through system::LoadGpuPlugin, since its window needs it earlier.
  std::unique_ptr<system::IGraphicsSystem> graphics;
  std::string gpu_plugin;
  // Without a factory the guest's sound is paced as usual but not played.
  std::function<std::unique_ptr<audio::AudioSystem>()> audio_factory;
  std::function<std::unique_ptr<input::InputSystem>()> input_factory;
  // Called once the kernel state exists, before the guest's GPU is set up.
  std::function<void(system::KernelState&)> kernel_init;
};

// Owns everything that one translated title runs on. There is one at a time. Its owner takes it, on
// the UI thread, through Setup, LoadXexImage, CreateCrtHeap and PrepareModuleLaunch; a step that
// fails logs its reason and leaves it in error(). The accessors are for any thread.
class Runtime {
 public:
  Runtime(PathConfig paths, const PPCImageInfo& image);
  Runtime(const Runtime&) = delete;
  // Calls Shutdown, and stops the program when guest code goes on running all the same.
  ~Runtime();

  // Takes the graphics system even when it fails.
  bool Setup(RuntimeConfig config);
  // Refuses an executable other than the one that the translation was made from.
  bool LoadXexImage(std::string_view guest_path = "game:\\default.xex");
  bool CreateCrtHeap();
  // The title's main thread, suspended: Resume starts the game and Wait sees its end.
  std::shared_ptr<system::GuestThread> PrepareModuleLaunch();

  // Asks the guest's threads to end and returns at once.
  void TerminateTitle();
  // Terminates the title, waits for its threads and stops the devices that call guest code. False
  // when a thread does not end; the runtime must then be left to the end of the process.
  bool Shutdown();

  const std::string& error() const { return error_; }
  const PathConfig& paths() const { return paths_; }

  // Null before Setup.
  memory::Memory* memory() const { return memory_.get(); }
  runtime::FunctionDispatcher* function_dispatcher() const { return function_dispatcher_.get(); }
  system::KernelState* kernel_state() const { return kernel_state_.get(); }
  audio::AudioSystem* audio_system() const { return audio_.get(); }
  // Also null when the configuration had none.
  system::IGraphicsSystem* graphics_system() const { return graphics_.get(); }
  input::InputSystem* input_system() const { return input_.get(); }

  // The owner's drawer, for a renderer that takes the window over. Set before guest code runs.
  ui::ImGuiDrawer* imgui_drawer() const { return imgui_drawer_; }
  void set_imgui_drawer(ui::ImGuiDrawer* drawer) { imgui_drawer_ = drawer; }

 private:
  bool Fail(std::string reason);
  void MountDevices();

  const PathConfig paths_;
  const PPCImageInfo image_;
  std::string error_;
  PPCFunc* entry_point_ = nullptr;
  ui::ImGuiDrawer* imgui_drawer_ = nullptr;

  // Each depends on those above it.
  std::unique_ptr<memory::Memory> memory_;
  std::unique_ptr<runtime::FunctionDispatcher> function_dispatcher_;
  std::unique_ptr<system::KernelState> kernel_state_;
  std::unique_ptr<input::InputSystem> input_;
  std::unique_ptr<audio::AudioSystem> audio_;
  std::unique_ptr<system::IGraphicsSystem> graphics_;
};

}  // namespace qor
