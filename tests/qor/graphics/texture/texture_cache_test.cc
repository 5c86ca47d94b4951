/*
 * Checks how fetch constants turn into shared host textures, when guest writes make them load
 * again, and when they are evicted. Bind sets one constant and requests it; Request asks for bound
 * constants by mask and returns the loads it caused. Bindings, load records and memory use carry
 * over between steps, so an expectation often follows from the steps before it.
 */
#include "qor/graphics/texture/texture_cache.h"

#include <gmock/gmock.h>

#include <random>

#include "tests/support/gpu_core/plain_textures.h"
#include "tests/support/scoped_state.h"

namespace qor::graphics {
namespace {

using test::PlainTextures;
using testing::ElementsAre;
using testing::IsEmpty;
using Load = PlainTextures::Load;

constexpr uint32_t kBase = 0x100000;
constexpr uint32_t kMips = 0x200000;
constexpr uint64_t kMiB = 1 << 20;

class TextureCacheTest : public testing::Test, protected test::GuestGpu {
 protected:
  std::vector<Load> Request(uint32_t mask) {
    cache_.loads.clear();
    cache_.RequestTextures(mask);
    return cache_.loads;
  }

  test::ArraySharedMemory shared_{*memory};
  PlainTextures cache_{*this, shared_};
};

TEST_F(TextureCacheTest, ConstantsThatDifferOnlyInSamplingShareATexture) {
  auto fetch = PlainTextures::Fetch(kBase);
  const TextureCache::Texture* texture = cache_.Bind(0, fetch).texture;
  ASSERT_NE(texture, nullptr);
  fetch.format = xenos::TextureFormat::k_8_8_8_8_AS_16_16_16_16;
  fetch.mag_filter = xenos::TextureFilter::kLinear;
  fetch.pitch = 0;
  // Selectors 6 and 7 come out as 4 and 5, so the digits 2767 become 2545.
  fetch.swizzle = 02767;
  EXPECT_EQ(cache_.Bind(31, fetch).texture, texture);
  EXPECT_EQ(cache_.texture_binding(31).host_swizzle, 02545);
  EXPECT_THAT(cache_.loads, ElementsAre(Load{kBase, true, false}));

  cache_.changed_bindings = 0;
  cache_.Bind(31, fetch);
  EXPECT_EQ(cache_.changed_bindings, 0);
  fetch.endianness = xenos::Endian::kSwapBytesIn32;
  EXPECT_NE(cache_.Bind(31, fetch).texture, texture);
  EXPECT_EQ(cache_.changed_bindings, 1u << 31);
  // The guest's lowest digit, 3, picks digit 3 of the host swizzle, which is 5. Then 2, 1 and 0
  // pick 1, 1 and 2, which reads as 02115.
  EXPECT_EQ(TextureCache::GuestToHostSwizzle(00123, 05112), 02115);
}

TEST_F(TextureCacheTest, ASeparateSignedTextureExistsOnlyForSignedComponents) {
  auto fetch = PlainTextures::Fetch(kBase);
  fetch.format = xenos::TextureFormat::k_16;
  EXPECT_EQ(cache_.Bind(0, fetch).texture_signed, nullptr);
  fetch.sign_x = xenos::TextureSign::kSigned;
  const TextureCache::TextureBinding mixed = cache_.Bind(0, fetch);
  ASSERT_TRUE(mixed.texture && mixed.texture_signed);
  EXPECT_TRUE(mixed.texture_signed->key().signed_separate);
  // Swizzle 0 takes all components from X, which is signed, so the unsigned texture is not needed.
  fetch.swizzle = 0;
  EXPECT_EQ(cache_.Bind(0, fetch).texture, nullptr);
}

TEST_F(TextureCacheTest, AWriteReloadsOnlyItsPartWhileTheBindingStands) {
  cache_.Bind(3, PlainTextures::Fetch(kBase, 64, kMips));
  EXPECT_THAT(cache_.loads, ElementsAre(Load{kBase, true, true}));
  EXPECT_THAT(Request(8), IsEmpty());
  // The second pass shows that writes are still noticed after a reload.
  for (int time = 0; time < 2; ++time) {
    *Guest(kMips + 5000) = 1;
    // Requesting another constant must not use up the notice of the write that constant 3 has yet
    // to act on.
    Request(1);
    EXPECT_THAT(Request(8), ElementsAre(Load{kBase, false, true}));
    *Guest(kBase + 64 * 64 * 4 - 1) = 1;
    EXPECT_THAT(Request(8), ElementsAre(Load{kBase, true, false}));
  }

  cache_.MarkRangeAsResolved(kBase + 4096, 4096);
  // A failed load has to leave the base outdated, so that the next request tries again.
  cache_.loads_fail = true;
  Request(8);
  cache_.loads_fail = false;
  EXPECT_THAT(Request(8), ElementsAre(Load{kBase, true, false}));
  cache_.MarkRangeAsResolved(kBase, 4096);
  cache_.has_resolve = true;
  EXPECT_THAT(Request(8), IsEmpty());
}

TEST_F(TextureCacheTest, AScaledResolveSwitchesTheBindingUntilTheGuestWrites) {
  PlainTextures scaled(*this, shared_, 2);
  EXPECT_FALSE(scaled.Bind(0, PlainTextures::Fetch(kBase)).IsResolutionScaled());
  // The first 4 KiB are resolved, so the guest's write at 8192 misses them and the scaled binding
  // stands.
  scaled.MarkRangeAsResolved(kBase, 4096);
  *Guest(kBase + 8192) = 1;
  scaled.RequestTextures(1);
  EXPECT_TRUE(scaled.texture_binding(0).IsResolutionScaled());
  // Doubling 4096 gives 8192, a size that gets no texture in the test of invalid constants below,
  // so this one stays unscaled.
  EXPECT_FALSE(scaled.Bind(1, PlainTextures::Fetch(kBase, 4096)).IsResolutionScaled());
  *Guest(kBase) = 1;
  scaled.RequestTextures(1);
  EXPECT_FALSE(scaled.texture_binding(0).IsResolutionScaled());
  EXPECT_FALSE(scaled.texture_binding(0).texture->base_outdated());
}

TEST_F(TextureCacheTest, EvictionKeepsTheLimitsAndSparesWhatIsInFlight) {
  const test::ScopedFlag soft("texture_cache_memory_limit_soft", "2");
  const test::ScopedFlag hard("texture_cache_memory_limit_hard", "4");
  test::ManualClock clock;
  for (uint32_t i = 1; i <= 8; ++i) {
    cache_.BeginSubmission(i);
    cache_.Bind(i, PlainTextures::Fetch(i * kBase));
    cache_.RequestTextures(1 << 1);
  }
  cache_.changed_bindings = 0;
  cache_.CompletedSubmissionUpdated(3);
  // Each texture takes 1 MiB. Completing submission 3 frees textures 2 and 3, but the rest were
  // used later, so usage stays above the hard limit of 4. Textures 4 and 5 then go at once, while
  // going down to the soft limit of 2 waits for 30 seconds without use.
  EXPECT_EQ(cache_.total_host_memory_usage(), 6 * kMiB);
  EXPECT_EQ(cache_.changed_bindings, 0b1100);
  cache_.CompletedSubmissionUpdated(8);
  EXPECT_EQ(cache_.total_host_memory_usage(), 4 * kMiB);
  clock.Advance(std::chrono::seconds(29));
  cache_.CompletedSubmissionUpdated(8);
  EXPECT_EQ(cache_.total_host_memory_usage(), 4 * kMiB);
  clock.Advance(std::chrono::seconds(1));
  cache_.CompletedSubmissionUpdated(8);
  EXPECT_EQ(cache_.total_host_memory_usage(), 2 * kMiB);
  EXPECT_THAT(Request(1 << 1 | 1 << 2 | 1 << 8), ElementsAre(Load{2 * kBase, true, false}));

  cache_.ClearCache();
  EXPECT_EQ(cache_.total_host_memory_usage(), 0);
  EXPECT_EQ(cache_.texture_binding(1).texture, nullptr);
}

TEST_F(TextureCacheTest, BindsNothingForConstantsThatAreNoTexture) {
  EXPECT_FALSE(cache_.Bind(0, PlainTextures::Fetch(0)).key.is_valid);
  EXPECT_EQ(cache_.Bind(0, PlainTextures::Fetch(kBase, 8192)).texture, nullptr);
  // 64 * 64 * 4 bytes from here run past the end of the 512 MiB of guest memory.
  EXPECT_EQ(cache_.Bind(0, PlainTextures::Fetch(0x1FFFF000)).texture, nullptr);
  auto fetch = PlainTextures::Fetch(kBase);
  fetch.type = xenos::FetchConstantType::kInvalidVertex;
  EXPECT_EQ(cache_.Bind(0, fetch).texture, nullptr);
  const test::ScopedFlag allow("gpu_allow_invalid_fetch_constants", "true");
  EXPECT_NE(cache_.Bind(0, fetch).texture, nullptr);

  std::mt19937 random(4);
  for (int round = 0; round < 2000; ++round) {
    std::array<uint32_t, 6> words;
    std::ranges::generate(words, std::ref(random));
    // Each size bit survives with a chance of 1 in 8, which favours textures small enough to bind.
    words[2] &= random() & random();
    const auto& binding = cache_.Bind(0, FromWords<xenos::yu_gpu_texture_fetch_t>(words.data()));
    if (binding.texture == nullptr) continue;
    ASSERT_FALSE(binding.texture->base_outdated() || binding.texture->mips_outdated());
    cache_.ClearCache();
  }
}

TEST(DrawResolutionScale, TheCommonScaleAppliesToAxesLeftAtOne) {
  const test::ScopedFlag common("resolution_scale", "3"), own("draw_resolution_scale_y", "2");
  uint32_t x, y;
  EXPECT_TRUE(TextureCache::GetConfigDrawResolutionScale(x, y));
  EXPECT_EQ(std::pair(x, y), std::pair(3u, 2u));
  // A scale beyond the limit reports failure but still gives the largest one, 7.
  const test::ScopedFlag large("draw_resolution_scale_x", "9");
  EXPECT_FALSE(TextureCache::GetConfigDrawResolutionScale(x, y));
  EXPECT_EQ(x, 7);
}

}  // namespace
}  // namespace qor::graphics
