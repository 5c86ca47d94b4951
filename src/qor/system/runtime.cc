/*
 * Builds the guest's memory, function table, kernel state and devices, then puts the title's
 * executable into that memory and prepares its main thread. Setup has to succeed before
 * LoadXexImage, and the entry point that LoadXexImage stores is what PrepareModuleLaunch needs. A
 * step that fails hands its reason to Fail, which keeps it in error_ and returns false. Shutdown
 * ends the guest's threads before it stops the audio and graphics, and the destructor goes through
 * it as well.
 */
#include "qor/system/runtime.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "qor/logging/log.h"
#include "qor/memory/memory.h"
#include "qor/ppc/executable.h"
#include "qor/system/function_dispatcher.h"
#include "qor/system/kernel_state.h"

namespace qor {
namespace {

// How long Shutdown waits for the guest's threads before it reports failure.
constexpr std::chrono::seconds kThreadEndLimit(5);
constexpr uint32_t kMainThreadStackSize = 1 << 20;

// Empty, with the reason in `error`, on failure.
std::optional<std::vector<uint8_t>> ReadExecutableFile(const system::FileSystem& file_system,
                                                       std::string_view guest_path,
                                                       std::string& error) {
  const auto opened = file_system.Open(guest_path);
  if (!opened.file) {
    error = Describe(opened.error);
    return std::nullopt;
  }
  const InputFile& contents = opened.file->contents();
  // Tested before the allocation, so that a huge file is turned away without first taking as much
  // host memory.
  if (contents.size() > memory::kImageArea.size) {
    error = "it is too large for the guest's memory";
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(contents.size());
  // A short read counts as a failure too: a partly filled buffer would otherwise reach the parser
  // with zeros at its end.
  if (contents.ReadAt(0, bytes) == bytes.size()) return bytes;
  error = Describe(system::FileError::kUnreadable);
  return std::nullopt;
}

// The image may be smaller than the translation's size but not larger: LoadXexImage reserves
// `image_size` bytes and copies the whole image into them.
bool IsSourceOf(const ppc::Executable& executable, const PPCImageInfo& translation) {
  return executable.file_hash == translation.executable_hash &&
         executable.image_base == translation.image_base &&
         executable.image.size() <= translation.image_size;
}

}  // namespace

Runtime::Runtime(PathConfig paths, const PPCImageInfo& image)
    : paths_(std::move(paths)), image_(image) {}

Runtime::~Runtime() {
  // The members must not go away under guest threads that still use them, so a failed Shutdown
  // ends the program here.
  if (!Shutdown()) FatalError("The runtime cannot be destroyed while guest code is running");
}

bool Runtime::Setup(RuntimeConfig config) {
  graphics_ = std::move(config.graphics);
  memory_ = memory::Memory::Create();
  if (!memory_) return Fail("The system refused the address space for the game's memory");

  function_dispatcher_ = std::make_unique<runtime::FunctionDispatcher>(*memory_);
  // An image without function mappings skips the table, and Setup goes on.
  if (image_.func_mappings && !function_dispatcher_->InstallFunctionTable(image_)) {
    return Fail("The translated code does not fit the description of its image");
  }
  kernel_state_ = std::make_unique<system::KernelState>(*this);
  MountDevices();

  if (config.input_factory) input_ = config.input_factory();
  if (config.audio_factory) audio_ = config.audio_factory();
  // Covers a missing factory as well as one that returns null, so audio_ is set from here on.
  if (!audio_) audio_ = std::make_unique<audio::AudioSystem>(audio::CreateSilentOutput());
  if (config.kernel_init) config.kernel_init(*kernel_state_);
  // Comes after kernel_init, so what that callback does to the kernel state is in place when the
  // GPU is set up.
  if (graphics_ && !graphics_->SetupGuestGpu(kernel_state_.get())) {
    return Fail(fmt::format("The graphics system \"{}\" could not be set up", graphics_->name()));
  }
  return true;
}

void Runtime::MountDevices() {
  system::FileSystem& file_system = kernel_state_->file_system();
  if (!paths_.game_data_root.empty()) file_system.Mount("game", paths_.game_data_root);
  if (!paths_.update_data_root.empty()) file_system.Mount("update", paths_.update_data_root);
}

bool Runtime::LoadXexImage(std::string_view guest_path) {
  const auto refuse = [&](std::string_view reason) {
    return Fail(fmt::format("The game's executable {} in {} cannot be used: {}", guest_path,
                            paths_.game_data_root.string(), reason));
  };
  std::string reason;
  const auto file = ReadExecutableFile(kernel_state_->file_system(), guest_path, reason);
  // Reading and parsing both write to `reason`, so the one test below reports whichever of them
  // failed.
  const auto executable = file ? ppc::ParseExecutable(*file, reason) : std::nullopt;
  if (!executable) return refuse(reason);
  if (!IsSourceOf(*executable, image_)) {
    return refuse("it is not the executable that this program was built for");
  }
  PPCFunc* entry_point = function_dispatcher_->GetFunction(executable->entry_point);
  if (!entry_point) return refuse("its entry point has no translation");
  // The checks that need only the file and the translation come first, so a wrong executable is
  // refused before any guest memory is taken.
  if (!memory_->LookupHeap(memory::kImageArea.base)
           ->AllocFixed(image_.image_base, image_.image_size)) {
    return refuse("its place in the guest's memory is not free");
  }

  std::ranges::copy(executable->image, memory_->TranslateVirtual(image_.image_base));
  // Set only once the image is in place; a refused load returns earlier and leaves the entry point
  // as it was.
  entry_point_ = entry_point;
  kernel_state_->set_title_id(executable->title_id);
  if (!paths_.user_data_root.empty()) {
    // The title's number is padded to eight hexadecimal digits: 0x4D5 gives "000004D5.txt".
    kernel_state_->achievements().UseFile(paths_.user_data_root / "achievements" /
                                          fmt::format("{:08X}.txt", executable->title_id));
  }
  QOR_LOG_INFO("Loaded {}: title {:08X}, entry point {:08X}", guest_path, executable->title_id,
               executable->entry_point);
  return true;
}

bool Runtime::CreateCrtHeap() {
  // Fail returns false, so the result stays that of CreateCrtHeap and the reason is recorded on
  // the way.
  return kernel_state_->CreateCrtHeap() || Fail("There is no room for the game's heap");
}

std::shared_ptr<system::GuestThread> Runtime::PrepareModuleLaunch() {
  if (!entry_point_) {
    Fail("No executable is loaded");
    return nullptr;
  }
  auto thread = kernel_state_->CreateThread(
      {.function = entry_point_, .stack_size = kMainThreadStackSize, .name = "Guest main"});
  if (!thread) Fail("The game's main thread could not be created");
  return thread;
}

void Runtime::TerminateTitle() {
  if (kernel_state_) kernel_state_->TerminateTitle();
}

bool Runtime::Shutdown() {
  // The kernel state is missing when Setup failed early or never ran; the wait is then skipped and
  // only the devices that exist are stopped.
  TerminateTitle();
  // The devices run on meanwhile: a thread may need a signal of theirs to reach its next call.
  if (kernel_state_ && !kernel_state_->WaitForThreads(kThreadEndLimit)) {
    // Returns before the devices are stopped, since the thread that goes on may still be using
    // them.
    return Fail("A thread of the game does not end");
  }
  if (audio_) audio_->Shutdown();
  if (graphics_) graphics_->Shutdown();
  return true;
}

bool Runtime::Fail(std::string reason) {
  // Logs first, because the next line moves the text away.
  QOR_LOG_ERROR("{}", reason);
  error_ = std::move(reason);
  return false;
}

}  // namespace qor
