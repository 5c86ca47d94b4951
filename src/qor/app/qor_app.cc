/*
 * Takes the application from its flags to a running game and back down. OnInitialize prepares
 * folders, log, graphics and window, then hands the paths to a hook whose answer continues the
 * start on the UI thread with the runtime and the game's module. Steps report through Failure, an
 * optional text that is empty of value on success, and Quit keeps that text until OnDestroy logs
 * it. Signals, the window and the end of the game's main thread lead to the same close. The
 * process normally leaves through ExitNow, and objects are taken down one by one only on request.
 */
#include "qor/app/qor_app.h"

#include <fmt/format.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <mutex>

#include "qor/app/flags.h"
#include "qor/base/environment.h"
#include "qor/base/file.h"
#include "qor/base/process.h"
#include "qor/cvar/registry.h"
#include "qor/cvar/sources.h"
#include "qor/logging/log_output.h"
#include "qor/system/gpu_plugin.h"
#include "qor/system/kernel_state.h"
#include "qor/system/runtime.h"
#include "qor/ui/flags.h"
#include "qor/ui/imgui_drawer.h"
#include "qor/ui/presenter.h"
#include "qor/ui/vulkan/provider.h"
#include "qor/ui/window.h"
#include "qor/ui/windowed_app_context.h"

namespace qor {
namespace {

namespace fs = std::filesystem;

bool WantsFullTeardown() { return GetEnv("QOR_FULL_TEARDOWN") == "1"; }

// With an error code given, absolute does not throw but returns an empty path on failure.
fs::path FolderOf(const cvar::Flag<std::string>& flag) {
  std::error_code ignored;
  return fs::absolute(flag.Get(), ignored);
}

// A folder that exists already may still refuse writes, so the permission is asked for as well.
bool ProvideWritableFolder(const fs::path& folder) {
  return CreateFolders(folder) && access(folder.c_str(), W_OK) == 0;
}

PathConfig PathsFromFlags(const std::string& app_name) {
  return {.game_data_root = FolderOf(FLAGS_game_data_root),
          .user_data_root = FolderOf(FLAGS_user_data_root),
          .update_data_root = FolderOf(FLAGS_update_data_root),
          .cache_root = FolderOf(FLAGS_cache_root),
          .metadata_root = FolderOf(FLAGS_metadata_root),
          .config_path = fs::path(OwnExecutable()).parent_path() / (app_name + ".toml")};
}

// The signals that the window system turns into the desktop's request to quit, which closes the
// window. The handler notes which one came and then hands it on to the window system's own.
constexpr std::array kQuitSignals{std::pair{SIGINT, "SIGINT"}, std::pair{SIGTERM, "SIGTERM"}};
// The type that a signal handler may write while ordinary code reads it.
volatile std::sig_atomic_t g_quit_signal = 0;
// Runs parallel to kQuitSignals: the entry at an index is the earlier action for the signal at
// that index.
struct sigaction g_handed_on[std::size(kQuitSignals)];

// Declared ahead because the handler and its installer refer to each other.
void NoteQuitSignal(int number);

void InstallQuitSignalNote(size_t index) {
  struct sigaction note {};
  note.sa_handler = NoteQuitSignal;
  sigemptyset(&note.sa_mask);
  // System calls that the signal interrupts are restarted where the system allows it, rather than
  // failing with EINTR.
  note.sa_flags = SA_RESTART;
  sigaction(kQuitSignals[index].first, &note, nullptr);
}

void NoteQuitSignal(int number) {
  for (size_t i = 0; i < kQuitSignals.size(); ++i) {
    if (kQuitSignals[i].first != number) continue;
    g_quit_signal = number;
    const struct sigaction& next = g_handed_on[i];
    if (next.sa_flags & SA_SIGINFO) {
      // Only the window system's handler is ever handed on to, and it takes no details.
      next.sa_sigaction(number, nullptr, nullptr);
    } else if (next.sa_handler != SIG_DFL) {
      // SIG_IGN cannot arrive here, since NoteQuitSignals installs no note for a signal that was
      // ignored. Calling it as a function would crash.
      next.sa_handler(number);
    } else {
      // The signal is blocked while its handler runs, so the raised one is delivered after the
      // return and ends the process. Installing the note again first would replace the default
      // action and bring the signal back here.
      signal(number, SIG_DFL);
      raise(number);
      return;
    }
    // A handler that set itself again in its place is not left there.
    InstallQuitSignalNote(i);
  }
}

// Once the window system has set its own handlers.
void NoteQuitSignals() {
  static bool noted = false;
  // A second round would record the note itself as the earlier handler, and the handler would then
  // call itself without end.
  if (std::exchange(noted, true)) return;
  for (size_t i = 0; i < kQuitSignals.size(); ++i) {
    // Without a new action this only reads the present one. It is stored before the note goes in,
    // so a signal that comes at once finds it filled.
    sigaction(kQuitSignals[i].first, nullptr, &g_handed_on[i]);
    // A signal that the program was started to ignore stays ignored.
    if (!(g_handed_on[i].sa_flags & SA_SIGINFO) && g_handed_on[i].sa_handler == SIG_IGN) continue;
    InstallQuitSignalNote(i);
  }
}

// Empty when no quit signal has come, by which OnClosing tells a signal from a closed window.
std::string_view QuitSignalName() {
  const int number = g_quit_signal;
  for (const auto& [signal, name] : kQuitSignals) {
    if (signal == number) return name;
  }
  return {};
}

// Keeps the last error that is logged while it lives, for a step that reports in no other way.
class LastError {
 public:
  // Returns a copy made under the lock, since another thread may log an error at the same time.
  std::string text() const {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  // The listener has to stay the last member: it is then built after the lock and the text that it
  // uses, and destroyed before them.
  mutable std::mutex mutex_;
  std::string text_;
  LogListener listener_{[this](LogLevel level, std::string_view message) {
    std::lock_guard lock(mutex_);
    if (level >= LogLevel::kError) text_ = message;
  }};
};

// Marks in the log when the window has its first picture, by which the start can be timed.
class FirstFrameNote final : public ui::ImGuiDialog {
 public:
  FirstFrameNote(ui::ImGuiDrawer* drawer, ui::WindowedAppContext& context)
      : ImGuiDialog(drawer), context_(context) {}

 private:
  void OnDraw(ImGuiIO&) override {
    // The frame has been presented by the time the loop comes round.
    context_.CallInUIThreadDeferred([] { QOR_LOG_DEBUG("The first frame has been shown"); });
    // Closing here makes it a single note. The deferred function captures nothing, so it may run
    // after the dialog is gone.
    Close();
  }

  ui::WindowedAppContext& context_;
};

// A restart keeps the lines of the run that started it, its last ones included.
LogFileStart LogStart() {
  // Read before the variable is unset, so a second call in this process would answer kAnew.
  const bool restarted = GetEnv(kContinueLogVariable) == "1";
  // Only this process continues the log; those that it starts in other ways do not.
  UnsetEnv(kContinueLogVariable);
  return restarted ? LogFileStart::kContinue : LogFileStart::kAnew;
}

}  // namespace

QorApp::QorApp(ui::WindowedAppContext& context, std::string name, const PPCImageInfo& image)
    : context_(context), name_(std::move(name)), image_(image) {}

QorApp::~QorApp() = default;

// True means that the start is under way, not that the game runs: the runtime and the module
// follow in deferred calls. A false return has already set the reason through Quit.
bool QorApp::OnInitialize() {
  NoteQuitSignals();
  if (const Failure failure = SetUpEnvironment()) {
    Quit(SelfQuitCause::kWindowOrEnvironment, "the environment could not be set up", *failure);
    return false;
  }
  constexpr std::string_view kNoPresentation =
      "the window and its presentation could not be set up";
  if (const Failure failure = LoadGraphics()) {
    Quit(SelfQuitCause::kWindowOrEnvironment, kNoPresentation, *failure);
    return false;
  }
  // From here on the plug-in's flags are known too.
  if (const Failure failure = CheckCommandLineFlags()) {
    Quit(SelfQuitCause::kWindowOrEnvironment, "the command line names a flag that does not exist",
         *failure, kUsageExitCode);
    return false;
  }
  if (const Failure failure = SetUpPresentation()) {
    Quit(SelfQuitCause::kWindowOrEnvironment, kNoPresentation, *failure);
    return false;
  }
  // Deferred, since the renderer takes the window from under the dialog that may be calling.
  OnFinalizePaths(paths_, [this](PathConfig paths) {
    // The paths are captured by copy, because the callback's own argument is gone by the time the
    // function runs.
    context_.CallInUIThreadDeferred([this, paths] { ContinueStart(paths); });
  });
  return true;
}

QorApp::Failure QorApp::SetUpEnvironment() {
  paths_ = PathsFromFlags(name_);
  OnConfigurePaths(paths_);
  const cvar::Problems problems =
      IsFile(paths_.config_path) ? cvar::ApplyConfigFile(paths_.config_path) : cvar::Problems{};
  // Collected now but judged in WarnOfUnknownFlags, by when the GPU plug-in has been loaded and
  // may have added flags of its own.
  unclaimed_flags_ = cvar::UnclaimedFlagNames();

  if (!paths_.user_data_root.empty() && !ProvideWritableFolder(paths_.user_data_root)) {
    return fmt::format(
        "The folder {} cannot be written. Move the program to a folder of your own, or name "
        "another with --user_data_root.",
        paths_.user_data_root.native());
  }
  // Follows the configuration file, so that a level or log file named there counts.
  SetLogLevel(ParseLogLevel(FLAGS_log_level.Get()).value_or(LogLevel::kInfo));
  if (const std::string file = FLAGS_log_file.Get();
      !file.empty() && !OpenLogFile(file, LogStart())) {
    return fmt::format("The log {} cannot be written. Name another with --log_file.", file);
  }
  // Held back until the log is open, so that the failure can be written to it.
  if (!problems.empty()) {
    return fmt::format("{}\nCorrect the configuration file or remove it.",
                       fmt::join(problems, "\n"));
  }
  OnPostInitLogging();
  return std::nullopt;
}

QorApp::Failure QorApp::LoadGraphics() {
  config_ = std::make_unique<RuntimeConfig>(
      RuntimeConfig{.gpu_plugin = FLAGS_gpu_plugin.Get(),
                    .audio_factory = audio::AudioSystem::CreateDefault,
                    .input_factory = [] { return std::make_unique<input::InputSystem>(); }});
  OnPreSetup(*config_);

  // The name is read from the configuration after OnPreSetup, so a plug-in chosen there is the one
  // loaded.
  system::LoadedGpuPlugin plugin = system::LoadGpuPlugin(config_->gpu_plugin, GpuBackend());
  if (!plugin.graphics) {
    return plugin.error + "\nInstall the program again, so that its GPU plug-in lies beside it.";
  }
  config_->graphics = std::move(plugin.graphics);
  return std::nullopt;
}

QorApp::Failure QorApp::CheckCommandLineFlags() const {
  std::string lines;
  for (const std::string& name : unknown_command_line_flags_) {
    // These names were unknown when the command line was read. They are looked up again because
    // the plug-in's flags exist by now.
    if (cvar::GetFlagInfo(name)) continue;
    lines += fmt::format("There is no flag --{}; the nearest is --{}.\n", name,
                         cvar::NearestFlagName(name));
  }
  // The loop does not stop at the first bad name, so the user sees them together.
  if (lines.empty()) return std::nullopt;
  return lines + "Correct the command line; --help lists every flag.";
}

QorApp::Failure QorApp::SetUpPresentation() {
  // Lives to the end of the function, as the steps below report a failure through the log and not
  // through a returned text.
  const LastError last_error;
  if (!config_->graphics->SetupPresentation(&context_)) {
    return last_error.text() + "\nThe game needs a GPU with a working Vulkan driver.";
  }
  window_ = ui::Window::Create(context_, ui::WindowOptions::FromFlags(name_));
  if (!window_) return last_error.text();
  window_->AddListener(this);
  imgui_drawer_ = std::make_unique<ui::ImGuiDrawer>(
      window_.get(), [this](ImFontAtlas* atlas) { OnConfigureFonts(atlas); });
  if (!AttachPresenter()) return last_error.text();
  // Asked after the presenter has been attached, since it is the presenter that knows whether the
  // window shows anything.
  if (!WindowShows()) return CannotShowWindow(last_error.text());
  OnCreateDialogs(imgui_drawer_.get());
  return std::nullopt;
}

// A window that is to be seen and shows nothing would leave the player waiting for nothing.
bool QorApp::WindowShows() const {
  // No presenter counts as showing, and so does a window that was asked to start hidden.
  const ui::Presenter* presenter = config_->graphics->presenter();
  return !presenter || presenter->ShowsWindow() || FLAGS_window_start.Is("hidden");
}

std::string QorApp::CannotShowWindow(std::string reason) const {
  if (context_.has_display()) return reason;
  return reason +
         "\nThere is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set). Start the game "
         "on a desktop, or as a dedicated server with --server.";
}

bool QorApp::AttachPresenter() {
  ui::Presenter* presenter = config_->graphics->presenter();
  // The null backend shows nothing.
  if (!presenter) return true;
  // The drawer comes from the graphics provider, which is why TearDown releases it before the
  // runtime.
  immediate_drawer_ = config_->graphics->provider()->CreateImmediateDrawer();
  if (!immediate_drawer_) return false;
  imgui_drawer_->SetImmediateDrawer(immediate_drawer_.get());
  imgui_drawer_->SetPresenter(presenter);
  window_->SetPresenter(presenter);
  // Added only where there is a presenter, as without one no first picture would come.
  imgui_drawer_->EmplaceDialog<FirstFrameNote>(context_);
  return true;
}

void QorApp::ContinueStart(PathConfig paths) {
  // The call was deferred, and the user may have closed the window in between.
  if (context_.HasQuit()) return;
  paths_ = std::move(paths);
  if (const Failure failure = SetUpRuntime()) {
    return Quit(SelfQuitCause::kRuntime, "the runtime could not be set up", *failure);
  }
  WarnOfUnknownFlags();
  // Deferred once more, so the message loop can turn between the runtime's setup and the launch.
  // This is also why the quit test is repeated inside.
  context_.CallInUIThreadDeferred([this] {
    if (context_.HasQuit()) return;
    if (const Failure failure = LaunchModule()) {
      Quit(SelfQuitCause::kModuleLaunch, "the game's module did not launch", *failure);
    }
  });
}

QorApp::Failure QorApp::SetUpRuntime() {
  runtime_ = std::make_unique<Runtime>(paths_, image_);
  runtime_->set_imgui_drawer(imgui_drawer_.get());
  // The configuration is moved from, its graphics system included. From here on that system is
  // reached through runtime_ and no longer through config_.
  if (!runtime_->Setup(std::move(*config_))) return runtime_->error();
  if (input::InputSystem* input = runtime_->input_system()) input->AttachWindow(window_.get());
  if (!runtime_->LoadXexImage()) {
    return runtime_->error() + "\nName the folder that holds the game with --game_data_root.";
  }
  OnPostLoadXexImage();
  if (!runtime_->CreateCrtHeap()) return runtime_->error();
  OnPostSetup();
  return std::nullopt;
}

// Names from the configuration file and the like cost a warning, whereas an unknown name on the
// command line ends the start in CheckCommandLineFlags.
void QorApp::WarnOfUnknownFlags() const {
  for (const std::string& name : unclaimed_flags_) {
    if (!cvar::GetFlagInfo(name)) QOR_LOG_WARN("There is no flag {}; --help lists them", name);
  }
}

QorApp::Failure QorApp::LaunchModule() {
  OnPreLaunchModule();
  if (GetEnv("QOR_TEST_FAIL_LAUNCH") == "1") return "QOR_TEST_FAIL_LAUNCH is set.";
  // The thread is prepared but does not run until Resume, which leaves room for the shader storage
  // and the last hook to come before the game's code.
  const std::shared_ptr<system::GuestThread> thread = runtime_->PrepareModuleLaunch();
  if (!thread) return runtime_->error();
  if (!paths_.cache_root.empty()) {
    runtime_->graphics_system()->InitializeShaderStorage(
        paths_.cache_root, runtime_->kernel_state()->title_id(), /*blocking=*/false);
  }
  OnPostLaunchModule();

  launched_at_ = Clock::now();
  thread->Resume();
  QOR_LOG_INFO("The game has been launched");
  // Waits without a time limit for the game's main thread to end, holding a share of it meanwhile.
  // A stop request ends the wait without a quit. The outcome is handed to the UI thread, where
  // Quit is called.
  main_thread_watcher_ = std::jthread([this, thread](std::stop_token stop) {
    if (!thread->Wait(std::nullopt, stop)) return;
    context_.CallInUIThreadDeferred([this] {
      if (std::string fault = runtime_->kernel_state()->fault(); !fault.empty()) {
        return Quit(SelfQuitCause::kRuntime, "the game's code could not go on", std::move(fault));
      }
      Quit(SelfQuitCause::kMainThreadEnded, "the game's main thread ended (Execution complete)");
    });
  });
  return std::nullopt;
}

void QorApp::Quit(SelfQuitCause cause, std::string_view reason, std::string detail,
                  std::optional<int> exit_code) {
  // A first reason stands: later calls during the shutdown do not overwrite it.
  if (context_.HasQuit()) return;
  // Without an explicit code, the end of the main thread gives 0 and other causes give 1. An
  // unknown command line flag passes kUsageExitCode instead. The record is filled before the quit
  // is requested, as OnDestroy reads it.
  quit_ = {cause, reason, exit_code.value_or(cause == SelfQuitCause::kMainThreadEnded ? 0 : 1),
           std::move(detail)};
  context_.RequestQuit();
}

void QorApp::OnClosing() {
  if (const std::string_view signal = QuitSignalName(); !signal.empty()) {
    QOR_LOG_INFO("Quitting: {} asked the program to end", signal);
  } else {
    QOR_LOG_INFO("Quitting: the window was closed");
  }
  // With a full teardown the loop is left to end by itself, and OnDestroy does the rest. Otherwise
  // the process ends below and OnDestroy is not reached from here.
  if (WantsFullTeardown()) return;
  if (runtime_) runtime_->TerminateTitle();
  ExitNow(0);
}

void QorApp::OnDpiChanged() { OnDpiScaleChanged(window_->dpi_scale()); }

void QorApp::OnDestroy() {
  // No cause means that the program did not quit by itself, and OnClosing has logged that case.
  if (quit_.cause != SelfQuitCause::kNone) {
    QOR_LOG(log::core(), quit_.exit_code == 0 ? LogLevel::kInfo : LogLevel::kError,
            "Quitting: {}{}{}", quit_.reason, quit_.detail.empty() ? "" : ": ", quit_.detail);
  }
  // The title is ended before the shutdown hook. The runtime is absent when the start failed
  // early.
  if (runtime_) runtime_->TerminateTitle();
  OnShutdown();
  // ExitNow does not return, so TearDown runs only when QOR_FULL_TEARDOWN is 1.
  if (!WantsFullTeardown()) ExitNow(quit_.exit_code);
  TearDown();
  FlushLog();
}

void QorApp::TearDown() {
  // A runtime that could not shut down may still be in use, so the process ends rather than
  // destroying it.
  if (runtime_ && !runtime_->Shutdown()) ExitNow(1);
  // Assigning an empty thread asks the watcher to stop and joins it, which has to happen before
  // the runtime goes.
  main_thread_watcher_ = {};
  OnTearDown();
  if (runtime_ && runtime_->input_system()) runtime_->input_system()->AttachWindow(nullptr);
  // What draws goes before the presenter, and that with the graphics system before the window.
  imgui_drawer_.reset();
  if (window_) window_->SetPresenter(nullptr);
  immediate_drawer_.reset();
  runtime_.reset();
  // Still owns the graphics system when the start failed before the runtime took it over, so it
  // too goes before the window.
  config_.reset();
  // The window must not call back into this object while it is being destroyed.
  if (window_) window_->RemoveListener(this);
  window_.reset();
}

void QorApp::ExitNow(int exit_code) {
  // _Exit runs no destructors or exit handlers and need not write out buffered streams, so the log
  // and the standard output are flushed by hand.
  FlushLog();
  std::fflush(stdout);
  std::_Exit(exit_code);
}

}  // namespace qor
