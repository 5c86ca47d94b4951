/*
 * Brings guest pages into the mirror buffer when they are requested, and leaves out those whose
 * contents it already holds. UploadRanges first settles how each page is watched, then how it is
 * compared and uploaded. Watched pages are marked valid and hashed from a snapshot; unwatched ones
 * stay invalid, so they are compared at each request, with a CPU copy or by hash. Whatever writes
 * to the mirror must also update or void hashes_ and copy_valid_, on which later comparisons rest.
 * EndFrame moves the policy's clock on and takes up changed flags.
 */
#include "prismark/draw/memory/guest_memory.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>

#include "prismark/draw/memory/map_ahead.h"
#include "prismark/draw/memory/trace.h"
#include "qor/base/byte_order.h"
#include "qor/base/text.h"
#include "qor/cvar/flag.h"
#include "qor/logging/log.h"

// Read at the end of each frame, so a change takes effect from the next one.
QOR_DEFINE_BOOL(prismark_unwatch_rewritten, true, "Prismark",
                "Guest memory pages the game rewrites every frame are compared by hash at each use "
                "instead of being watched for writes (D97)");
// Read once, in Initialize; a later change does nothing.
QOR_DEFINE_BOOL(prismark_map_guest_memory, true, "Prismark",
                "Every guest memory page read once on a thread of its own when the draw path "
                "starts, so that the renderer's copies of new data (a screen's textures) do not "
                "map each page as they read it (D108)");
QOR_DEFINE_BOOL(prismark_compare_unwatched, true, "Prismark",
                "Pages left unwatched (D97) are compared with a copy of what the mirror holds, "
                "kept on the CPU, instead of by hash (D110)");

namespace prismark {
namespace {

using qor::graphics::PageRun;
using qor::graphics::xenos::IsInPhysicalMemory;

constexpr uint32_t kBufferMegabytes = GuestMemory::kBufferSize >> 20;
// Long uploads go in pieces, so that the scratch memory stays small and in the cache.
constexpr uint32_t kPagesPerUpload = 256;

// Asks `classify` about each page in order, and hands each longest run of one class to `visit`.
template <typename Classify, typename Visit>
void ForEachAlike(PageRun pages, Classify classify, Visit visit) {
  // The run must hold at least one page, since the first is classified unconditionally. Classes A
  // A B give a visit of two pages and then one of a single page. The page that ends a run is
  // classified before that run is visited.
  PageRun run{pages.first_page, 1};
  auto run_class = classify(pages.first_page);
  for (uint32_t page = pages.first_page + 1; page < pages.end_page(); ++page) {
    const auto page_class = classify(page);
    if (page_class != run_class) {
      visit(run, run_class);
      run = {page, 0};
      run_class = page_class;
    }
    ++run.page_count;
  }
  visit(run, run_class);
}

}  // namespace

// Sizes the records by page, with every hash unknown and no copy valid. copy_valid_ and
// compared_in_window_ take their size from hashes_, which therefore has to be declared before
// them.
GuestMemory::GuestMemory(qor::memory::Memory& memory, gfx::Context* context)
    : SharedMemory(memory),
      context_(context),
      policy_(kBufferSize >> page_size_log2()),
      hashes_(kBufferSize >> page_size_log2()),
      copy_valid_(hashes_.size()),
      compared_in_window_(hashes_.size()),
      scratch_(kPagesPerUpload << page_size_log2()) {
  if (TracePage() == 0) return;
  trace_callback_ = memory.RegisterPhysicalMemoryInvalidationCallback(
      [](void* self, uint32_t start, uint32_t length, bool exact) {
        if (TraceLine(start, length)) {
          QOR_LOG_INFO(
              "[prismark] trace {:08X}: invalidated by {:08X} size {:X} exact {} (data now {})",
              TraceAddress(), start, length, exact, static_cast<GuestMemory*>(self)->TracedBytes());
        }
        return Range{0, UINT32_MAX};
      },
      this);
}

GuestMemory::~GuestMemory() {
  if (trace_callback_) memory().UnregisterPhysicalMemoryInvalidationCallback(trace_callback_);
}

// Only a missing buffer is a failure. Without the copy's address space, unwatched pages are
// compared by hash instead.
bool GuestMemory::Initialize() {
  using enum gfx::Bind;
  InitializeCommon();
  buffer_ =
      context_->device()->CreateBuffer({.name = "Prismark guest memory",
                                        .size = kBufferSize,
                                        .bind = kIndexBuffer | kShaderResource | kUnorderedAccess,
                                        .zeroed = false});
  if (!buffer_) {
    QOR_LOG_ERROR("[prismark] could not create the {} MB guest memory buffer", kBufferMegabytes);
    return false;
  }
  if (FLAGS_prismark_map_guest_memory.Get()) map_ahead_ = MapAhead(GuestBytes(0, kBufferSize));
  if (!copy_.Reserve()) {
    QOR_LOG_WARN(
        "[prismark] could not reserve {} MB for the unwatched pages' copy: they are compared by "
        "hash",
        kBufferMegabytes);
  }
  compare_by_copy_ = copy_.exists() && FLAGS_prismark_compare_unwatched.Get();
  return true;
}

// Works in two passes over each run, because the route depends on the state that the first pass
// settles. Pages are made valid before their bytes are read: a guest write during the upload then
// invalidates the page again, where the opposite order could lose it.
bool GuestMemory::UploadRanges(std::span<const PageRun> runs) {
  for (const PageRun& run : runs) {
    TraceRequest(run);
    // Unwatched pages never become valid, so that each request of them comes here again.
    ForEachAlike(
        run, [this](uint32_t page) { return DecideWatch(page); },
        [this](PageRun pages, State state) {
          if (state != State::kUnwatched) MakeValid(pages, state == State::kAlwaysWatched);
        });
    ForEachAlike(
        run, [this](uint32_t page) { return DecideRoute(page); },
        [this](PageRun pages, Route route) {
          if (route == Route::kSkip) return;
          // UploadUnwatched refuses once the copy cannot be used, and the same pages then take the
          // hashed way.
          if (route == Route::kHashed || !UploadUnwatched(pages)) Upload(pages);
        });
  }
  return true;
}

// Gives the state under which the page is requested. Outside texture requests the policy may take
// it off watch. A texture request, or unwatching being switched off, puts an unwatched page back
// on watch; a texture request then keeps it there for good.
GuestMemory::State GuestMemory::DecideWatch(uint32_t page) {
  const bool for_texture = texture_request_depth_ > 0;
  if (!for_texture && unwatch_enabled_) {
    policy_.KeepUnwatched(page);
    return policy_.state(page);
  }
  if (policy_.state(page) == State::kUnwatched) {
    Watch(page);
    // Writes went unnoticed, so whoever watches the page must take it as written.
    MemoryInvalidationCallback(page << page_size_log2(), page_size(), /*exact=*/true);
  }
  if (for_texture) policy_.WatchAlways(page);
  return policy_.state(page);
}

// The copy is kept up only for unwatched pages, so it stops counting as soon as a page is watched.
void GuestMemory::Watch(uint32_t page) {
  policy_.Watch(page);
  copy_valid_[page] = false;
}

// Pages that are marked as the GPU's are spared when a write to a neighbour is widened.
void GuestMemory::MakeValid(PageRun pages, bool written_by_gpu) {
  MakeRangeValid(AddressOf(pages), SizeOf(pages), written_by_gpu);
}

// Chooses how a page gets into the mirror, if it has to. Comparing here also drives the policy: a
// change restarts the page's wait for being watched again, and a long enough stillness ends it.
GuestMemory::Route GuestMemory::DecideRoute(uint32_t page) {
  if (policy_.state(page) == State::kUnwatched) {
    // The exchange stamps the page with this window and yields the previous stamp, so the first
    // request compares and later ones skip. With no window open the stamp is left alone and each
    // request compares.
    if (window_open_ && std::exchange(compared_in_window_[page], window_) == window_) {
      return Route::kSkip;
    }
    counters_.compared_bytes += page_size();
    if (!UnwatchedUnchanged(page)) {
      policy_.NoteChanged(page);
      return compare_by_copy_ ? Route::kThroughCopy : Route::kHashed;
    }
    // The page was not made valid in this request, so the next one comes through here again and
    // marks it valid as a watched page.
    if (policy_.HasSettled(page)) Watch(page);
    counters_.unchanged_bytes += page_size();
    return Route::kSkip;
  }
  // The upload hashes its own snapshot of the page and leaves it out if that is unchanged.
  return Route::kHashed;
}

// A page that really hashes to 0 merely counts as unknown and is uploaded again.
bool GuestMemory::MatchesHash(uint32_t page) const {
  return hashes_[page] != 0 &&
         hashes_[page] == XXH3_64bits(GuestPages({page, 1}).data(), page_size());
}

// A page that has not yet gone through the copy counts as changed, which is what first fills the
// copy.
bool GuestMemory::UnwatchedUnchanged(uint32_t page) const {
  if (!compare_by_copy_) return MatchesHash(page);
  return copy_valid_[page] && std::memcmp(GuestPages({page, 1}).data(),
                                          copy_.at(page << page_size_log2()), page_size()) == 0;
}

// The guest may write meanwhile, so what is hashed and what is uploaded come from one snapshot.
void GuestMemory::Upload(PageRun pages) {
  // 600 pages go as pieces of 256, 256 and 88, each of which fits the scratch memory.
  for (uint32_t first = pages.first_page; first < pages.end_page(); first += kPagesPerUpload) {
    const PageRun piece{first, std::min(kPagesPerUpload, pages.end_page() - first)};
    std::memcpy(scratch_.data(), GuestPages(piece).data(), SizeOf(piece));
    ForEachAlike(
        piece, [this, piece](uint32_t page) { return TakeSnapshotHash(page, piece); },
        [this, piece](PageRun run, bool changed) {
          if (changed) {
            UploadSnapshot(run, piece);
          } else {
            counters_.unchanged_bytes += SizeOf(run);
          }
        });
  }
}

// True when the page's snapshot differs from what the mirror holds, which its hash then describes.
bool GuestMemory::TakeSnapshotHash(uint32_t page, PageRun snapshot) {
  // The new hash is stored before the upload, so a page reported as changed has to be uploaded by
  // the caller. The CPU copy is voided because this route does not refresh it.
  const uint64_t hash =
      XXH3_64bits(&scratch_[(page - snapshot.first_page) << page_size_log2()], page_size());
  if (hashes_[page] != 0 && hashes_[page] == hash) return false;
  hashes_[page] = hash;
  copy_valid_[page] = false;
  return true;
}

void GuestMemory::UploadSnapshot(PageRun pages, PageRun snapshot) {
  // The snapshot starts at its own first page: for a piece from page 256, page 260 lies four pages
  // into the scratch memory.
  const uint32_t offset = (pages.first_page - snapshot.first_page) << page_size_log2();
  Write(AddressOf(pages), std::span(scratch_).subspan(offset, SizeOf(pages)));
  if (TraceLine(AddressOf(pages), SizeOf(pages))) {
    QOR_LOG_INFO("[prismark] trace {:08X}: uploaded (pages {:X} count {}), data {}", TraceAddress(),
                 pages.first_page, pages.page_count, TracedBytes());
  }
}

// Refreshes copy and mirror together; false when the pages must go by hash instead.
bool GuestMemory::UploadUnwatched(PageRun pages) {
  if (!compare_by_copy_) return false;
  const uint32_t address = AddressOf(pages), size = SizeOf(pages);
  if (!copy_.Commit(address, size)) {
    QOR_LOG_WARN(
        "[prismark] could not commit memory for the unwatched pages' copy: they are compared by "
        "hash from now on");
    // The failed Commit has released the copy, so EndFrame will not turn this back on.
    compare_by_copy_ = false;
    return false;
  }
  // The mirror is filled from the copy and not from the guest, which may write in between. Both
  // then hold the same bytes, and a later write shows up as a difference at the next comparison.
  std::memcpy(copy_.at(address), GuestPages(pages).data(), size);
  Write(address, {copy_.at(address), size});
  std::fill_n(copy_valid_.begin() + pages.first_page, pages.page_count, true);
  // No hash was taken of these bytes. An old one could make a later upload by hash skip a page
  // that differs, and MirrorHash gives 0 for them meanwhile.
  std::fill_n(hashes_.begin() + pages.first_page, pages.page_count, 0);
  if (TraceLine(address, size)) {
    QOR_LOG_INFO("[prismark] trace {:08X}: uploaded unwatched (pages {:X} count {})",
                 TraceAddress(), pages.first_page, pages.page_count);
  }
  return true;
}

// Leaves the page records alone; each caller has to bring them in line with what it wrote.
void GuestMemory::Write(uint32_t address, std::span<const uint8_t> bytes) {
  context_->UpdateBuffer(buffer_, address, bytes);
  counters_.uploaded_bytes += bytes.size();
  ++counters_.uploads;
  ++upload_count_;
}

void GuestMemory::ResolveWritten(uint32_t address, uint32_t size) {
  if (TraceLine(address, size)) {
    QOR_LOG_INFO("[prismark] trace {:08X}: resolve wrote {:08X} size {:X}", TraceAddress(), address,
                 size);
  }
  // The resolve may be written into the mirror over the guest's bytes, which the page hashes and
  // the copy then no longer describe.
  const PageRun pages = PageRun::Covering(address, size, page_size_log2());
  for (uint32_t page = pages.first_page; page < pages.end_page(); ++page) {
    policy_.WatchAlways(page);
    hashes_[page] = 0;
    copy_valid_[page] = false;
  }
  MakeValid(pages, /*written_by_gpu=*/true);
}

// Leaves guest memory itself untouched. Empty data, a range outside physical memory and bytes
// equal to the guest's are turned away, the range being checked before the guest's bytes are read.
bool GuestMemory::WriteIfChanged(uint32_t address, std::span<const uint8_t> data) {
  if (data.empty() || !IsInPhysicalMemory(address, data.size()) ||
      std::ranges::equal(data, GuestBytes(address, data.size()))) {
    return false;
  }
  Write(address, data);
  const PageRun pages = PageRun::Covering(address, data.size(), page_size_log2());
  for (uint32_t page = pages.first_page; page < pages.end_page(); ++page) {
    // The mirror now differs from the guest. With its old hash or copy a page would pass as
    // unchanged when next requested, and the guest's bytes would not return. Clearing the window's
    // stamp lets an unwatched page be compared again within the same window.
    hashes_[page] = 0;
    copy_valid_[page] = false;
    compared_in_window_[page] = 0;
  }
  // A watched page may still be valid, and would not be requested again without this.
  MemoryInvalidationCallback(address, data.size(), /*exact=*/true);
  return true;
}

// Hashes the page hashes and not the bytes, so it is cheap, but a change elsewhere in the range's
// first or last page alters it too. One page with an unknown hash makes the whole result 0.
uint64_t GuestMemory::MirrorHash(uint32_t address, uint32_t size) const {
  if (size == 0 || !IsInPhysicalMemory(address, size)) return 0;
  const PageRun pages = PageRun::Covering(address, size, page_size_log2());
  const auto hashes = std::span(hashes_).subspan(pages.first_page, pages.page_count);
  if (std::ranges::find(hashes, 0) != hashes.end()) return 0;
  return XXH3_64bits(hashes.data(), hashes.size_bytes());
}

void GuestMemory::PrepareForRead() {
  constexpr auto kReadable = gfx::ResourceState::kShaderResource | gfx::ResourceState::kIndexBuffer;
  if (!gfx::HasAll(buffer_->GetState(), kReadable)) context_->Transition(buffer_, kReadable);
}

void GuestMemory::OpenAheadWindow() {
  // A new number makes all earlier stamps stale without clearing them. The first window is 1, so
  // the initial 0 matches none.
  ++window_;
  window_open_ = true;
}

void GuestMemory::EndFrame() {
  const qor::Clock::time_point now = qor::Clock::now();
  // The first frame has no predecessor and passes 0 ms, which the policy does not take as a
  // sample.
  policy_.EndFrame(1000 * qor::ToSeconds(now - last_frame_end_.value_or(now)));
  last_frame_end_ = now;
  if (TracePage() != 0) TraceChange();
  unwatch_enabled_ = FLAGS_prismark_unwatch_rewritten.Get();
  // The way of comparing can change between frames, because each upload route voids the other's
  // record of the pages it writes.
  compare_by_copy_ = copy_.exists() && FLAGS_prismark_compare_unwatched.Get();
}

void GuestMemory::TraceRequest(PageRun pages) const {
  if (!TraceLine(AddressOf(pages), SizeOf(pages))) return;
  const uint32_t page = TraceAddress() >> page_size_log2();
  QOR_LOG_INFO(
      "[prismark] trace {:08X}: upload requested (pages {:X} count {}), watching {}, hash {:016X}, "
      "texture requests {}",
      TraceAddress(), pages.first_page, pages.page_count, static_cast<int>(policy_.state(page)),
      hashes_[page], texture_request_depth_);
}

void GuestMemory::TraceChange() {
  const auto value = qor::LoadLE<uint64_t>(GuestBytes(TraceAddress(), sizeof(uint64_t)).data());
  // The new value is kept even when TraceLine declines the line, so one change is not reported
  // again later.
  if (std::exchange(traced_value_, value) != value && TraceLine()) {
    QOR_LOG_INFO("[prismark] trace {:08X}: data changed to {:016X} by frame {}", TraceAddress(),
                 value, policy_.frame());
  }
}

std::string GuestMemory::TracedBytes() const {
  return qor::ToUpper(qor::ToHex(GuestBytes(TraceAddress(), sizeof(uint64_t))));
}

}  // namespace prismark
