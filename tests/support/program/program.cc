#include "tests/support/program/program.h"

#include <gtest/gtest.h>

#include <csignal>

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
  options.arguments.push_back(installation / "bin/varnok");
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  // Of two entries of one name the first counts.
  environment.push_back("HOME=" + installation.path().native());
  for (std::string& inherited : qor::SnapshotEnv({"APPIMAGE"})) environment.push_back(inherited);
  options.environment = std::move(environment);
  return options;
}

}  // namespace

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
          qor::ChildProcess::Start(OptionsFor(installation, arguments, environment, launcher))) {
  if (!process_) qor::FatalError("the program could not be started");
  collector_ = std::jthread([this] { Collect(); });
}

Program::~Program() {
  process_->Signal(SIGKILL);
  collector_.join();
  if (testing::Test::HasFailure()) fmt::print("The program's output:\n{}\n", output_);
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
  bool found = false;
  return WaitUntil(
             [&] {
               std::lock_guard lock(mutex_);
               found = Occurrences(output_, text) >= times;
               return found || ended_;
             },
             kLimit) &&
         found;
}

int Program::Wait() {
  const auto has_ended = [this] {
    std::lock_guard lock(mutex_);
    return ended_;
  };
  if (!WaitUntil(has_ended, kLimit)) process_->Signal(SIGKILL);
  return process_->Wait();
}

int Program::Close() {
  process_->Signal(SIGTERM);
  return Wait();
}

}  // namespace test
