// watched_start SOCKET PROGRAM [ARGUMENT...]: runs the program under a filter that holds each of
// its calls that change files until the process listening on the unix socket SOCKET lets it go.
// That process gets the filter's listener, and this one becomes the program once it has answered.
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tests/whole/file_call_table.h"

namespace {

// Every call of the list goes to the listener; all others, and those of other architectures, run.
std::vector<sock_filter> Filter() {
  std::vector<sock_filter> program{
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
  };
  const size_t count = test::kFileCalls.size();
  for (size_t i = 0; i < count; ++i) {
    // To the notification when equal, else on to the next comparison.
    const auto to_notify = static_cast<uint8_t>(count - i);
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K,
                               static_cast<uint32_t>(test::kFileCalls[i].number), to_notify, 0));
  }
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
  return program;
}

int InstallFilter() {
  std::vector<sock_filter> filter = Filter();
  const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
  // Killable only, once the listener has the call: another signal would make the call start again
  // and be seen twice.
  return static_cast<int>(
      syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER,
              SECCOMP_FILTER_FLAG_NEW_LISTENER | SECCOMP_FILTER_FLAG_WAIT_KILLABLE_RECV, &program));
}

int Connect(const char* path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{.sun_family = AF_UNIX, .sun_path = {}};
  std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
  return fd;
}

bool SendDescriptor(int socket, int fd) {
  char byte = 'L';
  iovec part{&byte, 1};
  alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int))> control{};
  msghdr message{.msg_name = nullptr,
                 .msg_namelen = 0,
                 .msg_iov = &part,
                 .msg_iovlen = 1,
                 .msg_control = control.data(),
                 .msg_controllen = control.size(),
                 .msg_flags = 0};
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
  return sendmsg(socket, &message, 0) == 1;
}

int Fail(const char* what) {
  std::fprintf(stderr, "watched_start: %s: %s\n", what, std::strerror(errno));
  return 127;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Fail("usage: watched_start SOCKET PROGRAM [ARGUMENT...]");
  const int socket = Connect(argv[1]);
  if (socket < 0) return Fail("cannot reach the watcher");
  const int listener = InstallFilter();
  if (listener < 0) return Fail("cannot install the filter");
  fcntl(listener, F_SETFD, FD_CLOEXEC);
  if (!SendDescriptor(socket, listener)) return Fail("cannot hand over the listener");
  // The watcher answers once it listens, so that no call of the program waits for nobody.
  char answer = 0;
  if (read(socket, &answer, 1) != 1) return Fail("the watcher did not answer");
  close(listener);
  close(socket);
  execv(argv[2], argv + 2);
  return Fail("cannot start the program");
}
