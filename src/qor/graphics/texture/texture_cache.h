#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <unordered_map>

#include "qor/base/clock.h"
#include "qor/graphics/guest/register_file.h"
#include "qor/graphics/guest/texture_util.h"
#include "qor/graphics/memory/shared_memory.h"
#include "qor/graphics/texture/load_shaders.h"
#include "qor/graphics/texture/scaled_resolve_pages.h"
#include "qor/graphics/texture/texture_key.h"

namespace qor::graphics {

// Keeps a host texture for each guest texture that draws use: binds them to the fetch constants,
// has the backend load what the guest or the GPU has written, and destroys those used least
// recently when they take too much memory.
//
// Backend's thread only. Writes arrive on other threads, but only set atomic marks.
class TextureCache {
 public:
  static constexpr uint32_t kMaxDrawResolutionScale = 7;
  static constexpr const auto& load_shader_info_ = kLoadShaderInfo;

  using TextureKey = graphics::TextureKey;

  // A backend's texture derives from this.
  class Texture {
   public:
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    virtual ~Texture();

    TextureCache& texture_cache() const { return cache_; }
    const TextureKey& key() const { return key_; }
    const texture_util::GuestTextureLayout& guest_layout() const { return guest_layout_; }
    // The bytes of guest memory; 0 for a part that the texture lacks.
    uint32_t guest_base_size() const { return base_.size; }
    uint32_t guest_mips_size() const { return mips_.size; }
    bool base_outdated() const { return base_.outdated; }
    bool mips_outdated() const { return mips_.outdated; }
    uint64_t host_memory_usage() const { return host_memory_usage_; }

    // The current submission uses the texture, which therefore outlives it.
    void MarkAsUsed();

    // For the backend: the texture holds only the first slice of its 3D guest texture.
    bool is_3d_as_2d_wrapper = false;
    // For the backend: hashes of the guest memory that it last loaded.
    std::optional<uint64_t> base_hash;
    std::optional<uint64_t> mips_hash;

   protected:
    // A texture that is not tracked belongs to its creator; it is neither counted nor evicted.
    Texture(TextureCache& cache, const TextureKey& key, bool track_usage = true);

    // Counts towards the limits until the texture is destroyed.
    void SetHostMemoryUsage(uint64_t bytes);

   private:
    friend class TextureCache;

    // The base level or the mips.
    struct GuestPart {
      GuestPart(TextureCache& cache, uint32_t address, uint32_t size);
      void MarkOutdated();

      TextureCache& cache;
      const uint32_t address;
      const uint32_t size;
      std::atomic<bool> outdated;
      // Last, so that it is disarmed while the rest still stands.
      RangeWatch watch;
    };

    bool IsOutdated() const { return base_.outdated || mips_.outdated; }

    TextureCache& cache_;
    const TextureKey key_;
    const texture_util::GuestTextureLayout guest_layout_;
    GuestPart base_;
    GuestPart mips_;

    uint64_t host_memory_usage_ = 0;
    // Empty when not tracked.
    std::optional<std::list<Texture*>::iterator> usage_position_;
    uint64_t last_used_submission_;
    Clock::time_point last_used_time_;
  };

  struct TextureBinding {
    TextureKey key;
    // The guest's swizzle and the host format's, combined.
    uint32_t host_swizzle = xenos::kTextureSwizzle0000;
    // As texture_util::SwizzleSigns gives them.
    uint8_t swizzled_signs = 0;
    // Serves signed components too, unless the signed version is separate. Either may be null.
    Texture* texture = nullptr;
    Texture* texture_signed = nullptr;

    bool IsResolutionScaled() const {
      const Texture* any = texture != nullptr ? texture : texture_signed;
      return any != nullptr && any->key().scaled_resolve;
    }
    bool operator==(const TextureBinding&) const = default;
  };

  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;
  virtual ~TextureCache();

  // The scale that the flags ask for; false when it had to be brought within 1 to 7.
  static bool GetConfigDrawResolutionScale(uint32_t& x, uint32_t& y);
  uint32_t draw_resolution_scale_x() const { return draw_resolution_scale_x_; }
  uint32_t draw_resolution_scale_y() const { return draw_resolution_scale_y_; }
  bool IsDrawResolutionScaled() const {
    return draw_resolution_scale_x_ > 1 || draw_resolution_scale_y_ > 1;
  }

  // Destroys every texture at once: the GPU must have finished with them.
  virtual void ClearCache();
  // Evicts what the memory limits call for, among the textures that the GPU has finished with.
  virtual void CompletedSubmissionUpdated(uint64_t completed_submission);
  virtual void BeginSubmission(uint64_t submission);
  // Lets go of the bindings, so that what failed is tried again.
  virtual void BeginFrame();

  // Backs a guest range of the scaled resolve buffer; false in a backend without one.
  virtual bool EnsureScaledResolveMemoryCommitted(uint32_t start, uint32_t length,
                                                  uint32_t scaled_length_alignment_log2 = 0);
  // A resolve writes the range: into the scaled resolve buffer when the resolution is scaled.
  void MarkRangeAsResolved(uint32_t start, uint32_t length);

  // The fetch constants of the mask may have changed in the register file.
  void TextureFetchConstantsWritten(uint32_t mask) { bindings_in_sync_ &= ~mask; }
  // Makes the bindings of the mask's fetch constants and their data current, and marks them used.
  virtual void RequestTextures(uint32_t used_texture_mask);
  // What the last request bound; its key is not valid when the constant describes no texture.
  const TextureBinding& texture_binding(uint32_t fetch_constant) const {
    return bindings_[fetch_constant];
  }

  // `swizzled_signs` may be null. The key is all zero unless the constant describes a texture.
  static void BindingInfoFromFetchConstant(const xenos::yu_gpu_texture_fetch_t& fetch,
                                           TextureKey& key, uint8_t* swizzled_signs);
  static uint32_t GuestToHostSwizzle(uint32_t guest_swizzle, uint32_t host_format_swizzle);

  uint64_t total_host_memory_usage() const { return total_host_memory_usage_; }

 protected:
  TextureCache(const RegisterFile& register_file, SharedMemory& shared_memory,
               uint32_t draw_resolution_scale_x, uint32_t draw_resolution_scale_y);

  const RegisterFile& register_file() const { return register_file_; }
  SharedMemory& shared_memory() const { return shared_memory_; }

  virtual bool IsSignedVersionSeparateForFormat(TextureKey /*key*/) const { return false; }
  virtual bool IsScaledResolveSupportedForFormat(TextureKey /*key*/) const { return false; }
  // For each guest component, the host component or the constant that holds it.
  virtual uint32_t GetHostFormatSwizzle(TextureKey key) const = 0;
  virtual uint32_t GetMaxHostTextureWidthHeight(xenos::DataDimension dimension) const = 0;
  virtual uint32_t GetMaxHostTextureDepthOrArraySize(xenos::DataDimension dimension) const = 0;
  // Null when the host cannot have the texture.
  virtual std::unique_ptr<Texture> CreateTexture(TextureKey key) = 0;
  // True when the backend has the picture from a resolve, and guest memory is not to be read.
  virtual bool TryLoadTextureDataFromResolveCache(Texture& /*texture*/, bool /*load_base*/,
                                                  bool /*load_mips*/) {
    return false;
  }
  // The parts are current in the shared memory or, for a scaled key, in the scaled resolve buffer.
  virtual bool LoadTextureDataFromResidentMemoryImpl(Texture& texture, bool load_base,
                                                     bool load_mips) = 0;
  // These bindings have changed. Views of the textures that they had must be dropped.
  virtual void UpdateTextureBindingsImpl(uint32_t /*fetch_constant_mask*/) {}

  // Decides the key's `scaled_resolve` itself. Null for a texture that is too large for the host,
  // passes the end of guest memory or cannot be created.
  Texture* FindOrCreateTexture(TextureKey key);
  // Loads the outdated parts, which stay outdated on failure.
  bool LoadTextureData(Texture& texture);

  // A backend's destructor calls this, with true, before it destroys what its textures depend on.
  void DestroyAllTextures(bool from_destructor = false);
  void UpdateTexturesTotalHostMemoryUsage(uint64_t new_usage, uint64_t old_usage) {
    total_host_memory_usage_ += new_usage - old_usage;
  }

 private:
  TextureBinding MakeBinding(uint32_t fetch_constant);
  Texture* FindBoundTexture(TextureKey key, Texture* previous);
  bool LoadBinding(const TextureBinding& binding);
  void NoticeOutdatedBindings();
  // Empties the bindings that hold the texture, or all for null; returns their mask.
  uint32_t Unbind(const Texture* texture);

  bool FitsHost(const TextureKey& key) const;
  bool ReadsScaledResolve(const TextureKey& key) const;
  void ScaledResolveGlobalWatchCallback(uint32_t start, uint32_t length);
  bool BeginLoad(Texture::GuestPart& part);
  bool MakeResident(const Texture& texture, const Texture::GuestPart& part);

  const RegisterFile& register_file_;
  SharedMemory& shared_memory_;
  const uint32_t draw_resolution_scale_x_;
  const uint32_t draw_resolution_scale_y_;

  // Changed under the global critical region.
  ScaledResolvePages scaled_resolve_pages_;

  // Numbers start at 1, so that nothing counts as completed before the first has begun.
  uint64_t current_submission_ = 1;
  Clock::time_point current_submission_time_ = Clock::now();
  uint64_t total_host_memory_usage_ = 0;
  // The least recently used first.
  std::list<Texture*> usage_order_;

  std::array<TextureBinding, xenos::kTextureFetchConstantCount> bindings_;
  uint32_t bindings_in_sync_ = 0;
  std::atomic<bool> any_texture_outdated_ = false;

  std::unordered_map<TextureKey, std::unique_ptr<Texture>, TextureKey::Hasher> textures_;
};

}  // namespace qor::graphics
