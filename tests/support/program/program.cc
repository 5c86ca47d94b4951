#include "tests/support/program/program.h"

#include <gtest/gtest.h>

#include <csignal>
#include <regex>

#include "qor/base/environment.h"
#include "qor/base/file.h"
#include "qor/base/text.h"
#include "qor/logging/log.h"
#include "tests/support/paths.h"
#include "tests/support/wait.h"

namespace test {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::seconds kLimit(200);
// Of a long output a failed test shows the beginning and the end, and between them the last of
// the rare lines: those that say what happened, which the lines of each frame drown.
constexpr size_t kShownBeginning = 8 << 10, kShownMiddle = 48 << 10, kShownEnd = 48 << 10;
constexpr int kMostOfARareKind = 20;

// What a log line says without its time, category, level and thread, or the whole line.
std::string_view Message(std::string_view line) {
  size_t at = 0;
  for (int field = 0; field < 4 && at != line.npos; ++field) {
    at = at < line.size() && line[at] == '[' ? line.find("] ", at) : line.npos;
    if (at != line.npos) at += 2;
  }
  return at == line.npos ? line : line.substr(at);
}

// Lines of one kind begin with the same four words, whatever their numbers.
std::string KindOf(std::string_view line) {
  std::string kind;
  for (int words = 0; const char c : Message(line)) {
    if (c == ' ' && ++words == 4) break;
    if (!qor::IsDigit(c)) kind += c;
  }
  return kind;
}

// The lines of `text` whose kind is rare in it, at most `most` bytes of the last of them.
std::string LastRareLines(std::string_view text, size_t most) {
  const std::vector<std::string_view> lines = qor::SplitLines(text);
  std::unordered_map<std::string, int> kinds;
  for (const std::string_view line : lines) ++kinds[KindOf(line)];
  std::deque<std::string_view> kept;
  size_t size = 0;
  for (const std::string_view line : lines) {
    if (kinds[KindOf(line)] > kMostOfARareKind) continue;
    kept.push_back(line);
    for (size += line.size() + 1; size > most; kept.pop_front()) size -= kept.front().size() + 1;
  }
  std::string shown;
  for (const std::string_view line : kept) (shown += line) += '\n';
  return shown;
}

// The programs whose objects exist, for a case's limit to end.
struct Running {
  std::mutex mutex;
  std::vector<Program*> programs;
  // A case past its limit ends the programs that it starts later at once.
  bool past_limit = false;
};
Running& TheRunning() {
  static Running running;
  return running;
}

// Real folders with a link for each file.
void LinkTree(const fs::path& from, const fs::path& to) {
  if (!qor::IsFolder(from)) return fs::create_symlink(from, to);
  fs::create_directory(to);
  for (const fs::path& entry : qor::ListFolder(from)) LinkTree(entry, to / entry.filename());
}

qor::ProcessOptions OptionsFor(const Installation& installation,
                               const std::vector<std::string>& arguments,
                               std::vector<std::string> environment,
                               const std::vector<std::string>& launcher) {
  qor::ProcessOptions options{.arguments = launcher, .capture_output = true, .merge_errors = true};
  options.arguments.push_back(installation.program());
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  // Of two entries of one name the first counts.
  environment.push_back("HOME=" + installation.path().native());
  for (std::string& inherited : qor::SnapshotEnv({"APPIMAGE"})) environment.push_back(inherited);
  options.environment = std::move(environment);
  return options;
}

}  // namespace

// The debugger runs without the libraries that the tests preload into what they start, since a
// sanitizer's runtime loaded into it makes it crash before it shows anything.
std::string ThreadStacks(pid_t process) {
  const std::optional<qor::ProcessResult> stacks = qor::RunProcess(
      {.arguments = {"env", "-u", "LD_PRELOAD", "timeout", "120", "gdb", "-p",
                     std::to_string(process), "-batch", "-ex", "thread apply all bt"},
       .capture_output = true,
       .merge_errors = true});
  if (!stacks || stacks->exit_code == 127) return "(gdb is not installed to show them)\n";
  return stacks->output;
}

int Occurrences(std::string_view text, std::string_view part) {
  int count = 0;
  for (size_t at = text.find(part); at != text.npos; at = text.find(part, at + 1)) ++count;
  return count;
}

Installation::Installation() {
  const fs::path built = BinaryDir(), bin = path() / "bin";
  fs::create_directory(bin);
  // The program finds its folder through its own file, so a symbolic link will not do for that.
  std::error_code no_hard_link;
  fs::create_hard_link(built / "varnok", bin / "varnok", no_hard_link);
  if (no_hard_link) fs::copy_file(built / "varnok", bin / "varnok");
  for (const fs::path& entry : qor::ListFolder(built)) {
    const fs::path link = bin / entry.filename();
    if (entry.extension() == ".so" || (qor::IsFolder(entry) && link != user_dir()))
      LinkTree(entry, link);
  }
  LinkTree(built.parent_path() / "game", path() / "game");
}

void Installation::Replace(const fs::path& name, std::string_view contents) const {
  qor::RemoveFile(path() / name);
  Write(name, contents);
}

Program::Program(const Installation& installation, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment,
                 const std::vector<std::string>& launcher)
    : process_(
          qor::ChildProcess::Start(OptionsFor(installation, arguments, environment, launcher))),
      pid_(process_ ? process_->pid() : 0) {
  if (!process_) qor::FatalError("the program could not be started");
  collector_ = std::jthread([this] { Collect(); });
  const std::lock_guard lock(TheRunning().mutex);
  TheRunning().programs.push_back(this);
  if (TheRunning().past_limit) kill(pid_, SIGKILL);
}

Program::~Program() {
  {
    const std::lock_guard lock(TheRunning().mutex);
    std::erase(TheRunning().programs, this);
  }
  process_->Signal(SIGKILL);
  collector_.join();
  if (testing::Test::HasFailure()) PrintOutput();
}

void Program::PrintOutput() const {
  const std::string who = name_.empty() ? "" : fmt::format(" ({})", name_);
  if (output_.size() <= kShownBeginning + kShownMiddle + kShownEnd) {
    fmt::print("The program's output{}:\n{}\n", who, output_);
    return;
  }
  const std::string_view output = output_;
  // Parts end and begin with whole lines where the lines are not too long.
  const size_t beginning_line = output.find('\n', kShownBeginning);
  const size_t beginning = beginning_line == output.npos ? kShownBeginning : beginning_line + 1;
  const size_t end_line = output.rfind('\n', output.size() - kShownEnd);
  const size_t end = std::max(beginning, end_line == output.npos ? 0 : end_line + 1);
  fmt::print(
      "The program's output{}, {} bytes, shown here in part: its beginning, the last of its rare "
      "lines until its end, and its end:\n{}[...]\n{}[...]\n{}\n",
      who, output.size(), output.substr(0, beginning),
      LastRareLines(output.substr(beginning, end - beginning), kShownMiddle), output.substr(end));
}

void Program::Collect() {
  uint8_t chunk[4096];
  while (const size_t count = process_->Read(chunk)) {
    std::lock_guard lock(mutex_);
    output_ += qor::AsText({chunk, count});
  }
  std::lock_guard lock(mutex_);
  ended_ = true;
}

std::string Program::output() const {
  std::lock_guard lock(mutex_);
  return output_;
}

int Program::Count(std::string_view text) const {
  std::lock_guard lock(mutex_);
  return Occurrences(output_, text);
}

bool Program::WaitFor(std::string_view text, int times) const {
  return WaitForOutput([&](std::string_view output) { return Occurrences(output, text) >= times; });
}

bool Program::WaitForOutput(const std::function<bool(std::string_view)>& holds) const {
  bool found = false;
  return WaitUntil(
             [&] {
               std::lock_guard lock(mutex_);
               found = holds(output_);
               return found || ended_;
             },
             kLimit) &&
         found;
}

bool Program::ended() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

int Program::Wait() {
  if (!WaitUntil([this] { return ended(); }, kLimit)) {
    ADD_FAILURE() << "the program did not end within " << kLimit.count()
                  << " s of running time, and is ended; its threads:\n"
                  << ThreadStacks(pid_);
    process_->Signal(SIGKILL);
  }
  {
    const std::lock_guard lock(TheRunning().mutex);
    reaping_ = true;
  }
  return process_->Wait();
}

int Program::Close() {
  process_->Signal(SIGTERM);
  return Wait();
}

CaseLimit::CaseLimit(std::chrono::seconds limit)
    : watch_([limit](const std::stop_token& stop) {
        std::mutex mutex;
        std::condition_variable_any woken;
        std::unique_lock lock(mutex);
        woken.wait_for(lock, stop, limit, [] { return false; });
        if (stop.stop_requested()) return;
        ADD_FAILURE() << "the case took longer than " << limit.count()
                      << " s, and its programs are ended";
        const std::lock_guard running_lock(TheRunning().mutex);
        TheRunning().past_limit = true;
        for (const Program* program : TheRunning().programs) {
          if (!program->reaping_) kill(program->pid_, SIGKILL);
        }
      }) {}

CaseLimit::~CaseLimit() {
  watch_.request_stop();
  watch_.join();
  const std::lock_guard lock(TheRunning().mutex);
  TheRunning().past_limit = false;
}

bool HasEnded(pid_t process) {
  const std::optional<std::string> stat = qor::ReadTextFile(fmt::format("/proc/{}/stat", process));
  return !stat || qor::Contains(*stat, ") Z ");
}

int HomePages(std::string_view output) {
  return Occurrences(output, "VN launcher: page home\n") +
         Occurrences(output, "VN launcher: page main menu\n");
}

bool WaitForHomePage(const Program& program, int times) {
  return program.WaitForOutput([&](std::string_view output) { return HomePages(output) >= times; });
}

bool WaitForFrames(const Program& program, std::string_view report, int frames) {
  const int wanted = program.Count(report) + frames;
  const auto done = [&] { return program.Count(report) >= wanted; };
  return WaitWithinSteps([&] { return done() || program.ended(); },
                         [&] { return program.Count(report); }, frames) &&
         done();
}

bool WaitForReports(const Program& program, std::string_view report, int times) {
  for (int seen = 1; seen <= times; ++seen) {
    if (!program.WaitFor(report, seen)) return false;
  }
  return true;
}

pid_t AwaitUpdatedSuccessor(const Program& program, std::string_view version) {
  if (!program.WaitFor(fmt::format("VN update: {} installed; restarting", version)) ||
      !program.WaitFor("VN restart: started again")) {
    ADD_FAILURE() << "the program did not restart into the update to " << version;
    return 0;
  }
  const std::string output = program.output();
  std::smatch found;
  const std::regex started("VN restart: started again \\(PID (\\d+), ");
  const pid_t successor = std::regex_search(output, found, started) ? std::stoi(found[1]) : 0;
  if (successor == 0) {
    ADD_FAILURE() << "the restart names no process";
    return 0;
  }
  // The new copy finds itself up to date and stays at home; it is the caller's to end either way.
  // The old one may or may not have been at home before it took the update.
  const int homes_before = HomePages(std::string_view(output).substr(0, found.position()));
  EXPECT_TRUE(program.WaitFor(fmt::format("VN update: no update (latest {}", version)));
  EXPECT_TRUE(WaitForHomePage(program, homes_before + 1));
  return successor;
}

}  // namespace test
