#include "tests/whole/file_calls.h"

#include <fcntl.h>
#include <fmt/core.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <array>
#include <csignal>
#include <cstring>

#include "qor/base/file.h"
#include "qor/base/text.h"
#include "qor/logging/log.h"
#include "tests/support/paths.h"

namespace test {
namespace {

namespace fs = std::filesystem;

constexpr int kPollMs = 50;
constexpr size_t kLongestPath = 4096;

constexpr std::array kKindNames{"open",   "write",  "truncate", "sync",
                                "rename", "remove", "mkdir",    "chmod"};

const FileCallShape* ShapeOf(int number) {
  for (const FileCallShape& shape : kFileCalls) {
    if (shape.number == number) return &shape;
  }
  return nullptr;
}

std::optional<fs::path> LinkTarget(const fs::path& link) {
  std::error_code error;
  fs::path target = fs::read_symlink(link, error);
  if (error) return std::nullopt;
  std::string text = target.native();
  // An open descriptor of a file that is gone still names it.
  constexpr std::string_view kDeleted = " (deleted)";
  if (text.ends_with(kDeleted)) text.resize(text.size() - kDeleted.size());
  return text;
}

// A field of the thread's or process's status, such as "Tgid:"; 0 when it cannot be read.
pid_t StatusField(pid_t thread, std::string_view field) {
  const std::optional<std::string> status =
      qor::ReadTextFile(fmt::format("/proc/{}/status", thread));
  if (!status) return 0;
  for (std::string_view line : qor::Split(*status, '\n')) {
    if (qor::ConsumePrefix(line, field))
      return qor::ParseInteger<pid_t>(qor::Trim(line)).value_or(0);
  }
  return 0;
}

pid_t ProcessOf(pid_t thread) { return StatusField(thread, "Tgid:"); }
pid_t ParentOf(pid_t process) { return StatusField(process, "PPid:"); }

// What the thread's call reads from its memory, up to the first zero byte.
std::optional<std::string> ReadText(pid_t thread, uint64_t address) {
  const qor::UniqueFd memory(
      open(fmt::format("/proc/{}/mem", thread).c_str(), O_RDONLY | O_CLOEXEC));
  if (!memory) return std::nullopt;
  std::string text;
  std::array<char, 256> chunk;
  while (text.size() < kLongestPath) {
    // Never across a page's end, which may be the memory's.
    const size_t size = std::min(chunk.size(), 4096 - (address + text.size()) % 4096);
    const ssize_t got = pread(memory.get(), chunk.data(), size, address + text.size());
    if (got <= 0) return std::nullopt;
    const std::string_view part(chunk.data(), got);
    const size_t end = part.find('\0');
    text += part.substr(0, end);
    if (end != part.npos) return text;
  }
  return std::nullopt;
}

std::optional<fs::path> DescriptorPath(pid_t thread, uint64_t fd) {
  return LinkTarget(fmt::format("/proc/{}/fd/{}", thread, static_cast<int>(fd)));
}

std::optional<fs::path> PathAt(pid_t thread, uint64_t folder_fd, uint64_t address) {
  const std::optional<std::string> path = ReadText(thread, address);
  if (!path) return std::nullopt;
  if (path->starts_with('/')) return fs::path(*path).lexically_normal();
  const std::optional<fs::path> folder = static_cast<int>(folder_fd) == AT_FDCWD
                                             ? LinkTarget(fmt::format("/proc/{}/cwd", thread))
                                             : DescriptorPath(thread, folder_fd);
  if (!folder) return std::nullopt;
  return (*folder / *path).lexically_normal();
}

// The path that a call names at `argument`, and for renames the second one after it.
std::optional<fs::path> NamedPath(pid_t thread, const FileCallShape& shape,
                                  const seccomp_data& data, int argument) {
  switch (shape.naming) {
    case Naming::kDescriptor:
      return DescriptorPath(thread, data.args[argument]);
    case Naming::kPath:
      return PathAt(thread, static_cast<uint64_t>(AT_FDCWD), data.args[argument]);
    case Naming::kPathAt:
      return PathAt(thread, data.args[argument], data.args[argument + 1]);
  }
  return std::nullopt;
}

bool OpensForWriting(const FileCallShape& shape, const seccomp_data& data) {
  if (shape.flags < 0) return true;
  const auto flags = static_cast<int>(data.args[shape.flags]);
  return (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) != 0;
}

qor::UniqueFd ReceiveDescriptor(int socket) {
  char byte = 0;
  iovec part{&byte, 1};
  alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int))> control{};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control.data();
  message.msg_controllen = control.size();
  if (recvmsg(socket, &message, MSG_CMSG_CLOEXEC) != 1) return {};
  const cmsghdr* header = CMSG_FIRSTHDR(&message);
  if (!header || header->cmsg_type != SCM_RIGHTS) return {};
  int fd;
  std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
  return qor::UniqueFd(fd);
}

enum class Readiness { kReadable, kNotYet, kClosed };

Readiness PollOnce(int fd) {
  pollfd entry{fd, POLLIN, 0};
  const int ready = poll(&entry, 1, kPollMs);
  if (ready > 0) return (entry.revents & POLLIN) != 0 ? Readiness::kReadable : Readiness::kClosed;
  return ready == 0 || errno == EINTR ? Readiness::kNotYet : Readiness::kClosed;
}

bool WaitReadable(int fd, const std::atomic<bool>& stopping) {
  while (!stopping) {
    const Readiness readiness = PollOnce(fd);
    if (readiness != Readiness::kNotYet) return readiness == Readiness::kReadable;
  }
  return false;
}

seccomp_notif_sizes NotificationSizes() {
  seccomp_notif_sizes sizes{};
  syscall(SYS_seccomp, SECCOMP_GET_NOTIF_SIZES, 0, &sizes);
  return sizes;
}

}  // namespace

std::string Describe(const FileCall& call) {
  std::string text =
      fmt::format("{} {}", kKindNames[static_cast<size_t>(call.kind)], call.path.native());
  if (!call.to.empty()) text += " to " + call.to.native();
  return text;
}

std::string Describe(const KillPoint& point) {
  return fmt::format("{} (#{})", Describe(point.call), point.occurrence);
}

std::vector<KillPoint> SpreadKillPoints(const std::vector<FileCall>& calls, size_t most,
                                        const std::function<bool(const FileCall&)>& always) {
  const size_t spread = std::min(most, calls.size());
  std::vector<bool> chosen(calls.size());
  for (size_t i = 0; i < spread; ++i) {
    chosen[spread == 1 ? 0 : i * (calls.size() - 1) / (spread - 1)] = true;
  }
  std::vector<KillPoint> points;
  for (size_t at = 0; at < calls.size(); ++at) {
    if (!chosen[at] && !(always && always(calls[at]))) continue;
    const auto before = calls.begin() + static_cast<ptrdiff_t>(at);
    points.push_back(
        {calls[at], static_cast<int>(std::count(calls.begin(), before, calls[at])) + 1});
  }
  return points;
}

bool IsBelow(const fs::path& path, const fs::path& folder) {
  const fs::path relative = path.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != "..";
}

FileCallWatch::FileCallWatch(Filter is_watched, std::optional<KillPoint> kill_before,
                             Observer observer, Watched watched)
    : is_watched_(std::move(is_watched)),
      kill_before_(std::move(kill_before)),
      observer_(std::move(observer)),
      watched_(watched),
      socket_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_un address{.sun_family = AF_UNIX, .sun_path = {}};
  const std::string path = (folder_ / "watch").native();
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (bind(socket_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(socket_.get(), 1) != 0) {
    qor::FatalError("the file-call watch cannot listen");
  }
  thread_ = std::thread([this] { Run(); });
}

FileCallWatch::~FileCallWatch() {
  stopping_ = true;
  thread_.join();
}

void FileCallWatch::Hold(std::function<bool(const FileCall&)> is_held,
                         std::function<bool()> released) {
  std::lock_guard lock(mutex_);
  is_held_ = std::move(is_held);
  released_ = std::move(released);
}

std::vector<std::string> FileCallWatch::launcher() const {
  return {fs::path(BinaryDir()) / "watched_start", (folder_ / "watch").native()};
}

std::vector<FileCall> FileCallWatch::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void FileCallWatch::Run() {
  if (Accept()) Serve();
}

bool FileCallWatch::Accept() {
  if (!WaitReadable(socket_.get(), stopping_)) return false;
  const qor::UniqueFd connection(accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC));
  ucred peer{};
  socklen_t size = sizeof peer;
  if (!connection || getsockopt(connection.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
    return false;
  }
  started_ = peer.pid;
  listener_ = ReceiveDescriptor(connection.get());
  const char go = 'G';
  return listener_ && write(connection.get(), &go, 1) == 1;
}

void FileCallWatch::Serve() {
  const seccomp_notif_sizes sizes = NotificationSizes();
  std::vector<uint8_t> notification(std::max<size_t>(sizes.seccomp_notif, sizeof(seccomp_notif)));
  for (Readiness readiness = Readiness::kNotYet; !stopping_ && readiness != Readiness::kClosed;
       readiness = PollOnce(listener_.get())) {
    ReleaseHeldCalls(/*all=*/false);
    if (readiness != Readiness::kReadable) continue;
    std::fill(notification.begin(), notification.end(), 0);
    // Fails when the caller died after the poll.
    if (ioctl(listener_.get(), SECCOMP_IOCTL_NOTIF_RECV, notification.data()) != 0) continue;
    Handle(notification.data());
  }
  ReleaseHeldCalls(/*all=*/true);
}

void FileCallWatch::ReleaseHeldCalls(bool all) {
  if (held_.empty()) return;
  {
    std::lock_guard lock(mutex_);
    if (!all && !released_()) return;
  }
  for (const uint64_t id : held_) Answer(id);
  held_.clear();
}

// A killed program stays the program: its parent has not reaped it while its calls wait. No other
// process becomes the program after it, such as one that its parent starts while it ends.
bool FileCallWatch::IsProgram(pid_t process) const {
  if (killed_) return process == killed_process_;
  if (watched_ == Watched::kStarted) return process == started_;
  return process != started_ && ParentOf(process) == started_;
}

void FileCallWatch::Handle(void* raw) {
  const auto& notification = *static_cast<const seccomp_notif*>(raw);
  const pid_t process = ProcessOf(static_cast<pid_t>(notification.pid));
  const bool is_program = IsProgram(process);
  if (is_program && killed_) return;  // It dies with the program.
  if (is_program) {
    const std::optional<FileCall> call = Read(raw);
    if (call && Record(*call)) {
      killed_process_ = process;
      kill(process, SIGKILL);
      killed_ = true;
      return;
    }
    if (call && IsHeld(*call)) {
      held_.push_back(notification.id);
      return;
    }
  }
  Answer(notification.id);
}

bool FileCallWatch::IsHeld(const FileCall& call) const {
  std::lock_guard lock(mutex_);
  return is_held_ && is_held_(call);
}

void FileCallWatch::Answer(uint64_t id) const {
  seccomp_notif_resp response{};
  response.id = id;
  response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
  ioctl(listener_.get(), SECCOMP_IOCTL_NOTIF_SEND, &response);
}

std::optional<FileCall> FileCallWatch::Read(const void* raw) const {
  const auto& notification = *static_cast<const seccomp_notif*>(raw);
  const FileCallShape* shape = ShapeOf(notification.data.nr);
  const auto thread = static_cast<pid_t>(notification.pid);
  if (!shape || !OpensForWriting(*shape, notification.data)) return std::nullopt;
  std::optional<fs::path> path = NamedPath(thread, *shape, notification.data, shape->argument);
  if (!path) return std::nullopt;
  FileCall call{shape->kind, std::move(*path), {}};
  if (shape->kind == FileCallKind::kRename) {
    const int next = shape->naming == Naming::kPathAt ? 2 : 1;
    call.to = NamedPath(thread, *shape, notification.data, shape->argument + next).value_or("");
  }
  // What was read belongs to this call only while the caller still waits in it.
  uint64_t id = notification.id;
  if (ioctl(listener_.get(), SECCOMP_IOCTL_NOTIF_ID_VALID, &id) != 0) return std::nullopt;
  if (!is_watched_(call.path) && (call.to.empty() || !is_watched_(call.to))) return std::nullopt;
  return call;
}

bool FileCallWatch::Record(const FileCall& call) {
  if (observer_) observer_(call);
  std::lock_guard lock(mutex_);
  calls_.push_back(call);
  if (!kill_before_ || !(kill_before_->call == call)) return false;
  return ++occurrences_ == kill_before_->occurrence;
}

}  // namespace test
