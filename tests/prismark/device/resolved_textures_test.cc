/*
 * Resolves textures over guest memory, changes that memory in several ways and checks when a
 * cached texture stops answering for its address. Resolve creates or reuses a texture and touches
 * it with its byte range; ResolveWritten arms the write callbacks for a range, so a later CPU
 * write is reported to the cache. Such notes are only gathered at first, and take effect when the
 * cache is next asked or a frame ends. Frame ends also drive the freeing of textures.
 */
#include "prismark/device/resolved_textures.h"

#include <thread>

#include "bench/support/allocations/allocation_count.h"
#include "tests/support/gfx/gfx_test.h"
#include "tests/support/log_capture.h"

namespace prismark {
namespace {

constexpr uint32_t k8888 = 6;
constexpr uint32_t kAddress = 0x100000, kBytes = 0x2000;
constexpr uint32_t kGuestAddress = qor::memory::kPhysicalViews[0].ToGuest(kAddress);
constexpr uint64_t kNoLimit = UINT64_MAX;

// With the runtime's real page protection behind it.
class Resolves : public test::GfxTest, ResolveMirror {
 protected:
  Resolves() {
    EXPECT_TRUE(heap().AllocFixed(kGuestAddress, 0x10000));
    cache_.Initialize(device(), {1.5f, 1.25f});
    cache_.Watch(this);
  }
  // Unhooked while the fixture and memory_ still exist, since the cache holds a pointer to this
  // object.
  ~Resolves() override { cache_.Watch(nullptr); }

  qor::memory::Memory& runtime_memory() const override { return *memory_; }
  gfx::Buffer* buffer() const override { return nullptr; }
  void ResolveWritten(uint32_t address, uint32_t bytes) override {
    memory_->EnablePhysicalMemoryAccessCallbacks(address, bytes);
  }

  qor::memory::Heap& heap() { return *memory_->LookupHeap(kGuestAddress); }
  ResolvedTexture* Resolve(uint32_t address = kAddress, uint32_t side = 16,
                           uint32_t bytes = kBytes) {
    ResolvedTexture* texture = cache_.GetOrCreate(address, k8888, side, side, 1, false, false);
    cache_.Touch(texture, bytes);
    return texture;
  }
  void WriteOnAnotherThread(uint32_t offset) {
    // The increment changes the byte, so the write cannot pass for equal data. The fault is taken
    // on a thread other than the one that uses the cache.
    std::thread([&] { ++*memory_->TranslateVirtual(kGuestAddress + offset); }).join();
  }
  void EndFrames(int count) {
    for (int i = 0; i < count; ++i) cache_.EndFrame(kNoLimit, kNoLimit);
  }

  test::LogCapture log_;
  std::unique_ptr<qor::memory::Memory> memory_ = qor::memory::Memory::Create();
  ResolvedTextures cache_;
};

TEST_F(Resolves, OneWrittenByteEndsAResolveUntilTheNext) {
  ResolvedTexture* small = Resolve(kAddress, 8, 0x1000);
  ResolvedTexture* large = Resolve();
  // The first byte past the range, which must end nothing.
  WriteOnAnotherThread(kBytes);
  EXPECT_EQ(cache_.FindNewest(kAddress), large);
  EXPECT_EQ(cache_.FindNewest(kAddress, /*cube=*/true), nullptr);

  const uint64_t generation = cache_.generation();
  WriteOnAnotherThread(kBytes - 1);
  EXPECT_EQ(cache_.FindNewest(kAddress), nullptr);
  // The small texture covers the first page alone and stays valid, yet it is not offered in place
  // of the newer one that is gone.
  EXPECT_FALSE(small->invalid);
  EXPECT_NE(cache_.generation(), generation);
  EXPECT_TRUE(log_.Has("0x101000-0x101fff written by the CPU"));
  cache_.NoteGuestRead(kAddress);
  cache_.NoteGuestRead(kAddress);
  EXPECT_EQ(log_.Count("a draw reads guest memory at 0x100000"), 1);

  EXPECT_EQ(Resolve(), large);
  EXPECT_EQ(cache_.FindNewest(kAddress), large);
  cache_.NoteGuestRead(kAddress);
  // Two, not three: the read after the new resolve is not a read of lost data.
  EXPECT_EQ(cache_.TakeCounters().gone_reads, 2u);
  WriteOnAnotherThread(kBytes - 1);
  EXPECT_EQ(cache_.FindNewest(kAddress), nullptr);
}

TEST_F(Resolves, MemoryAllocatedAgainWithEqualBytesIsKeptAndWatchedAgain) {
  ResolvedTexture* texture = Resolve();
  // Nothing was written, so the bytes compare equal once the range is allocated again. The write
  // at the end shows that the range is still watched.
  heap().Release(kGuestAddress);
  heap().AllocFixed(kGuestAddress, 0x10000);
  EXPECT_EQ(cache_.FindNewest(kAddress), texture);
  EndFrames(2);
  EXPECT_EQ(log_.Count("with its data unchanged"), 1);
  EXPECT_EQ(cache_.FindNewest(kAddress), texture);
  WriteOnAnotherThread(0);
  EXPECT_EQ(cache_.FindNewest(kAddress), nullptr);
}

TEST_F(Resolves, FilledOrReleasedMemoryEndsAResolve) {
  Resolve();
  memory_->Fill(kGuestAddress + 5, std::array<uint8_t, 1>{7});
  EXPECT_EQ(cache_.FindNewest(kAddress), nullptr);

  // With the byte back at 0, the release itself has to end the second resolve.
  memory_->Fill(kGuestAddress + 5, std::array<uint8_t, 1>{0});
  Resolve();
  heap().Release(kGuestAddress);
  cache_.ApplyInvalidations();
  EndFrames(2);
  EXPECT_EQ(cache_.FindNewest(kAddress), nullptr);
  EXPECT_EQ(log_.Count("allocated, released or read into with new data"), 2);
}

TEST_F(Resolves, AResolveMayEndBeyondPhysicalMemory) {
  constexpr uint32_t kLastPage = qor::memory::kPhysicalMemorySize - 0x1000;
  ResolvedTexture* texture = Resolve(kLastPage, 16, 0xF0000000);
  ResolvedTextures::OnMemoryInvalidated(&cache_, kLastPage, 1, /*exact=*/true);
  // The note does not end the texture at once: it is still found here, and invalid by the time two
  // frames have ended.
  EXPECT_EQ(cache_.FindNewest(kLastPage), texture);
  EndFrames(2);
  EXPECT_TRUE(texture->invalid);
}

// The memory watch notes changes from its fault handler, where nothing may allocate.
TEST_F(Resolves, NotingChangesAllocatesNothingAndMoreThanItsRoomOnlyInvalidatesMore) {
  Resolve();
  const uint64_t allocations = bench::AllocationCount();
  // These notes run from 0x200000 to 0x338700, clear of the resolve, and are more than there is
  // room for. The one after them must still end the resolve.
  for (uint32_t i = 0; i < 5000; ++i) {
    ResolvedTextures::OnMemoryInvalidated(&cache_, 0x200000 + i * 0x100, 1, /*exact=*/true);
  }
  ResolvedTextures::OnMemoryInvalidated(&cache_, kAddress + 1, 1, /*exact=*/false);
  EXPECT_EQ(bench::AllocationCount() - allocations, 0u);
  cache_.ApplyInvalidations();
  EXPECT_EQ(cache_.FindNewest(kAddress), nullptr);
}

TEST_F(Resolves, VertexReadsFindOverlappingResolvesOfTheLastTwoFrames) {
  ResolvedTexture* texture = Resolve(0x1800, 16, 0x1000);
  EndFrames(1);
  EXPECT_EQ(cache_.VertexSource(0x1000, 0x1000), texture);
  // The resolve covers 0x1800 to 0x27FF, so this read meets its last byte. In 32 bits 0x27FF +
  // UINT32_MAX would wrap to 0x27FE and miss it.
  EXPECT_EQ(cache_.VertexSource(0x27FF, UINT32_MAX), texture);
  EXPECT_EQ(cache_.VertexSource(0x1000, 0x800), nullptr);
  EXPECT_EQ(cache_.VertexSource(0x2800, 4), nullptr);
  EndFrames(1);
  EXPECT_EQ(cache_.VertexSource(0x1000, 0x1000), nullptr);
}

TEST_F(Resolves, SweepsFreeInvalidTexturesThenTheOldestOverTheBudget) {
  const uint64_t each = Resolve(0x5000)->bytes();
  EndFrames(1);
  Resolve(0x3000);
  Resolve();
  WriteOnAnotherThread(0);
  EXPECT_NE(cache_.VertexSource(0x5000, 4), nullptr);
  EndFrames(598);
  Resolve(0x9000);
  // The 600th frame end finds four textures of equal size. The invalid one at kAddress goes first;
  // three are then left against a budget of two, so the oldest, at 0x5000, goes too.
  const Freed freed = cache_.EndFrame(100, 2 * each);
  EXPECT_EQ(std::pair(freed.count, freed.bytes), std::pair(2u, 2 * each));
  EXPECT_EQ(cache_.VertexSource(0x5000, 4), nullptr);
  EXPECT_EQ(cache_.FindNewest(0x5000), nullptr);
  EXPECT_NE(cache_.FindNewest(0x3000), nullptr);
  cache_.NoteGuestRead(0x5000);
  EXPECT_TRUE(log_.Has("freed unused 0 frames ago, 600 frames after its last resolve"));
}

TEST_F(Resolves, TexturesTakeTheirShapeOrFailOnce) {
  ResolvedTexture* cube = cache_.GetOrCreate(0x1000, k8888, 16, 16, 1, true, false);
  // Cube faces must be square, so both sides take 1.25: 16 x 1.25 = 20. The slice count of 1
  // passed in becomes 6, under which Find meets the same texture.
  EXPECT_EQ(std::tuple(cube->width, cube->height, cube->slices), std::tuple(20u, 20u, 6u));
  EXPECT_EQ(cache_.Find(0x1000, k8888, 16, 16, 6, true, false), cube);
  EXPECT_EQ(cube->SliceView(6), nullptr);
  EXPECT_EQ(cube->PackedSliceView(device(), 0), nullptr);
  context()->ClearRenderTarget(cube->SliceView(5), {1, 0, 0, 0});
  EXPECT_EQ(Read(cube->texture, 0, 5).at(19, 19)[0], 255);

  ResolvedTexture* depth = cache_.GetOrCreate(0x1000, 22, 16, 16, 2, false, false);
  EXPECT_EQ(depth->PackedSliceView(device(), 1)->format(), gfx::Format::RGBA8_UNORM);
  // Two slices of 24 x 20 at 8 bytes a texel, 7680 in all.
  EXPECT_EQ(depth->bytes(), 2u * 24 * 20 * 2 * 4);

  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(cache_.GetOrCreate(0x1000, 18, 16, 16, 1, false, false), nullptr);
    // A face of 16 x 8 is not square, so the device refuses the cube. One error for two requests
    // shows that the failure is remembered.
    EXPECT_EQ(cache_.GetOrCreate(0x1000, k8888, 16, 8, 6, true, false), nullptr);
  }
  EXPECT_EQ(log_.Count("resolve to texture format 18 not supported"), 1);
  EXPECT_EQ(TakeErrors().size(), 1u);
}

}  // namespace
}  // namespace prismark
