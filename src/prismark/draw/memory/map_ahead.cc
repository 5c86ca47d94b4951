/*
 * Reads a range of the process's own memory block by block on a low-priority thread, through a
 * system call that reports closed pages as errors.
 */
#include "prismark/draw/memory/map_ahead.h"

#include <sys/resource.h>
#include <sys/uio.h>
#include <unistd.h>

#include <vector>

#include "prismark/draw/timing.h"
#include "qor/base/thread.h"
#include "qor/logging/log.h"

namespace prismark {
namespace {

constexpr size_t kBlockSize = 65536;
constexpr size_t kPageSize = 4096;
constexpr int kBelowNormalNice = 5;

bool TryRead(const uint8_t* source, std::span<uint8_t> into) {
  const iovec local{into.data(), into.size()};
  const iovec remote{const_cast<uint8_t*>(source), into.size()};
  // process_vm_readv fails or returns a short count where a direct read would fault; both count as
  // no access.
  return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == std::ssize(into);
}

void ReadAll(std::stop_token stop, std::span<const uint8_t> memory) {
  qor::thread::set_current_thread_name("PMX map ahead");
  // On Linux this lowers the priority of the calling thread alone.
  setpriority(PRIO_PROCESS, gettid(), kBelowNormalNice);
  const Stopwatch stopwatch;
  std::vector<uint8_t> scratch(kBlockSize);
  uint32_t inaccessible = 0;
  // Each read takes a full block, so the size must be a multiple of 65536.
  for (size_t block = 0; block < memory.size() && !stop.stop_requested(); block += kBlockSize) {
    if (TryRead(&memory[block], scratch)) continue;
    // One closed page fails the whole block, so its 16 pages are tried singly; a byte is enough to
    // map each.
    for (size_t page = block; page < block + kBlockSize; page += kPageSize) {
      if (!TryRead(&memory[page], std::span(scratch).first(1))) ++inaccessible;
    }
  }
  QOR_LOG_INFO("[prismark] guest memory mapped ahead in {:.0f} ms ({} pages without access) (D108)",
               stopwatch.milliseconds(), inaccessible);
}

}  // namespace

// The memory must outlive the thread, which the returned jthread stops and joins when destroyed.
std::jthread MapAhead(std::span<const uint8_t> memory) { return std::jthread(ReadAll, memory); }

}  // namespace prismark
