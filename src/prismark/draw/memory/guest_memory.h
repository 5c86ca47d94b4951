#pragma once

#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "prismark/device/resolved_textures.h"
#include "prismark/draw/memory/cpu_copy.h"
#include "prismark/draw/memory/page_policy.h"
#include "prismark/gfx/context.h"
#include "qor/base/clock.h"
#include "qor/graphics/memory/shared_memory.h"

namespace prismark {

// The mirror of guest physical memory in one buffer of the renderer's device, each byte at its
// guest address. Only pages that have really changed are uploaded. Renderer thread only.
class GuestMemory final : public qor::graphics::SharedMemory, public ResolveMirror {
 public:
  struct Counters {
    uint64_t compared_bytes = 0;
    uint64_t uploaded_bytes = 0;
    uint64_t unchanged_bytes = 0;
    uint32_t uploads = 0;
  };

  // While one lives, the pages that are requested are a texture's and stay watched for good.
  class TextureRequest {
   public:
    explicit TextureRequest(GuestMemory& mirror) : depth_(++mirror.texture_request_depth_) {}
    TextureRequest(const TextureRequest&) = delete;
    ~TextureRequest() { --depth_; }

   private:
    int32_t& depth_;
  };

  GuestMemory(qor::memory::Memory& memory, gfx::Context* context);
  ~GuestMemory() override;

  bool Initialize();

  qor::memory::Memory& runtime_memory() const override { return memory(); }
  gfx::Buffer* buffer() const override { return buffer_; }
  // The guest's own bytes of a range that lies in physical memory.
  std::span<const uint8_t> GuestBytes(uint32_t address, uint32_t size) const {
    return {memory().physical_membase() + address, size};
  }

  // A resolve stands for this range: it is valid as it is, and every write to it is reported.
  void ResolveWritten(uint32_t address, uint32_t size) override;
  // Puts bytes that differ from the guest's into the mirror, until their pages are next requested.
  bool WriteIfChanged(uint32_t address, std::span<const uint8_t> data);
  // Changes whenever the mirror's contents of the range do; 0 when they are not known.
  uint64_t MirrorHash(uint32_t address, uint32_t size) const;
  // Takes the barrier after uploads now, for vertex and index reads together.
  void PrepareForRead();

  // While a window is open, an unwatched page is compared only once.
  void OpenAheadWindow();
  void CloseAheadWindow() { window_open_ = false; }

  void EndFrame();

  Counters TakeCounters() { return std::exchange(counters_, {}); }
  // Since the start.
  uint64_t upload_count() const { return upload_count_; }
  uint32_t unwatched_pages() const { return policy_.unwatched_count(); }
  uint64_t committed_copy_bytes() const { return copy_.committed_bytes(); }

 private:
  using PageRun = qor::graphics::PageRun;
  using State = PagePolicy::State;

  enum class Route { kSkip, kHashed, kThroughCopy };

  bool UploadRanges(std::span<const PageRun> runs) override;
  State DecideWatch(uint32_t page);
  void Watch(uint32_t page);
  void MakeValid(PageRun pages, bool written_by_gpu);
  Route DecideRoute(uint32_t page);
  bool MatchesHash(uint32_t page) const;
  bool UnwatchedUnchanged(uint32_t page) const;
  void Upload(PageRun pages);
  bool TakeSnapshotHash(uint32_t page, PageRun snapshot);
  void UploadSnapshot(PageRun pages, PageRun snapshot);
  bool UploadUnwatched(PageRun pages);
  void Write(uint32_t address, std::span<const uint8_t> bytes);

  void TraceRequest(PageRun pages) const;
  void TraceChange();
  std::string TracedBytes() const;

  uint32_t page_size() const { return 1u << page_size_log2(); }
  uint32_t AddressOf(PageRun pages) const { return pages.first_page << page_size_log2(); }
  uint32_t SizeOf(PageRun pages) const { return pages.page_count << page_size_log2(); }
  std::span<const uint8_t> GuestPages(PageRun pages) const {
    return GuestBytes(AddressOf(pages), SizeOf(pages));
  }

  gfx::Context* context_;
  gfx::Ref<gfx::Buffer> buffer_;

  PagePolicy policy_;
  // By page: the hash of what the mirror holds (0: unknown), whether the CPU copy holds the same,
  // and the window in which the page was last compared.
  std::vector<uint64_t> hashes_;
  std::vector<bool> copy_valid_;
  std::vector<uint32_t> compared_in_window_;
  CpuCopy copy_;
  std::vector<uint8_t> scratch_;

  bool unwatch_enabled_ = true;
  bool compare_by_copy_ = false;
  int32_t texture_request_depth_ = 0;
  uint32_t window_ = 0;
  bool window_open_ = false;
  std::optional<qor::Clock::time_point> last_frame_end_;

  Counters counters_;
  uint64_t upload_count_ = 0;
  void* trace_callback_ = nullptr;
  uint64_t traced_value_ = 0;
  std::jthread map_ahead_;
};

}  // namespace prismark
