#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "qor/base/process.h"
#include "tests/support/temp_dir.h"

namespace test {

// A private installation of the real program, made of links to what the build made:
//
//   bin/   the program, its libraries and its data     bin/user/   what a client writes
//   game/  the sample title's files
//
// A test may add files, and replace or remove links, before it starts the program. It lists
// `varnok` under NEEDS.
class Installation : public TempDir {
 public:
  Installation();

  std::filesystem::path user_dir() const { return path() / "bin" / "user"; }
  // Takes the place of the link of that name, so that the build's own file stays as it is.
  void Replace(const std::filesystem::path& name, std::string_view contents) const;

  // What a Program starts: bin/varnok, or the file that a test names, such as an AppImage.
  const std::filesystem::path& program() const { return program_; }
  void set_program(std::filesystem::path program) { program_ = std::move(program); }

 private:
  std::filesystem::path program_ = path() / "bin" / "varnok";
};

// How many times `part` is found in `text`.
int Occurrences(std::string_view text, std::string_view part);

// One run of the program, which is killed when the object goes. When the test has failed by then,
// the program's output is printed: its beginning and its end when it is long, so that the outputs
// of several programs fit into what the test runner keeps of a failed test.
class Program {
 public:
  // `environment` holds "NAME=value" texts that come on top of the test's own. `launcher` comes in
  // front of the program's path: a program that starts it in its own place, as the program.
  explicit Program(const Installation& installation, const std::vector<std::string>& arguments = {},
                   const std::vector<std::string>& environment = {},
                   const std::vector<std::string>& launcher = {});
  ~Program();

  pid_t pid() const { return pid_; }
  // Who it is in the output that a failed test shows, as a player's name.
  void set_name(std::string name) { name_ = std::move(name); }
  // All that it has printed and logged so far.
  std::string output() const;
  // How many times the output holds `text` so far.
  int Count(std::string_view text) const;
  // Waits until the output holds `text` that many times. False as soon as the program has ended
  // without, and after a generous limit.
  [[nodiscard]] bool WaitFor(std::string_view text, int times = 1) const;
  // Waits as WaitFor does until `holds` accepts the output so far.
  [[nodiscard]] bool WaitForOutput(const std::function<bool(std::string_view)>& holds) const;
  // Whether its output has ended, as it does when the program ends.
  bool ended() const;

  // Each waits for the program's end and gives its exit code.
  int Wait();
  // As when the player closes the window.
  int Close();

 private:
  friend class CaseLimit;

  void Collect();
  void PrintOutput() const;

  std::optional<qor::ChildProcess> process_;
  const pid_t pid_;
  std::string name_;
  // Set under the lock of the running programs once the child may be reaped, after which its pid
  // may belong to another process.
  bool reaping_ = false;
  mutable std::mutex mutex_;
  std::string output_;
  bool ended_ = false;
  std::jthread collector_;
};

// What each thread of the process is doing, for a failure to show where a program hangs.
std::string ThreadStacks(pid_t process);

// Whether the process, which need not be the caller's child, has ended.
bool HasEnded(pid_t process);

// How many times `output` says that the menu shows its home page. The page is noted as the
// launcher's home until the title reaches its main menu, and as the main menu from then on, so a
// start whose title reaches its main menu behind another page, such as the shaders', comes home
// to the main menu.
int HomePages(std::string_view output);

// Waits as Program::WaitFor does until the program's menu has shown its home page `times` times.
[[nodiscard]] bool WaitForHomePage(const Program& program, int times = 1);

// Waits until the program has logged `report`, a line that it logs once a frame, `frames` more
// times. Each frame may take as long as a WaitUntil, so that the slow frames of a loaded machine
// are waited for however many there are, and a program that stops drawing is not. False as soon
// as the program has ended without.
[[nodiscard]] bool WaitForFrames(const Program& program, std::string_view report, int frames);

// Waits until the program has logged `report`, a line that it logs every so many frames, `times`
// times in all, one at a time: each may take as long as Program::WaitFor gives, so that a loaded
// machine's slow frames are waited for however many it takes, and a program that stops drawing is
// not.
[[nodiscard]] bool WaitForReports(const Program& program, std::string_view report, int times);

// After `program` has installed the update to `version` and restarted: waits until the copy that
// it started in its place has reached home and found itself up to date (the case fails where it
// does not). That copy's pid, for the caller to end, or 0 when no copy was started.
pid_t AwaitUpdatedSuccessor(const Program& program, std::string_view version);

// Fails the case and ends every program that still runs once the case has taken `limit`, so that
// the case comes to its end and shows the programs' output before the test runner's own limit
// ends the test unseen. For cases that run programs through long journeys.
class CaseLimit {
 public:
  explicit CaseLimit(std::chrono::seconds limit);
  ~CaseLimit();

 private:
  std::jthread watch_;
};

}  // namespace test
