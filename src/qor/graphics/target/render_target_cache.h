#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "qor/graphics/draw/resolve_info.h"
#include "qor/graphics/guest/register_file.h"
#include "qor/graphics/target/draw_extent_estimator.h"
#include "qor/graphics/target/edram_ownership.h"
#include "qor/graphics/target/render_target_key.h"

namespace qor::graphics {

// Emulates EDRAM, which the guest may view in any format, pitch and sample count at any time.
//
// With host render targets every view is an image of its own, each tile belongs to the image that
// last drew to it, and a draw that takes tiles from another image gets the transfers that carry
// their contents over. With the interlock, pixel shaders work on one buffer, and the same
// bookkeeping only tells when they need a barrier. Backend's thread only.
class RenderTargetCache {
 public:
  enum class Path : uint32_t { kHostRenderTargets = 0, kPixelShaderInterlock = 1 };

  using RenderTargetKey = graphics::RenderTargetKey;

  // A draw's targets are the depth target, then the colour targets.
  static constexpr uint32_t kDepthSlot = 0;
  static constexpr uint32_t kFirstColorSlot = 1;
  static constexpr uint32_t kSlotCount = kFirstColorSlot + xenos::kMaxColorRenderTargets;

  // Lives until ClearCache or shutdown.
  class RenderTarget {
   public:
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;
    virtual ~RenderTarget() = default;

    RenderTargetKey key() const { return key_; }

   protected:
    explicit RenderTarget(RenderTargetKey key) : key_(key) {}

   private:
    const RenderTargetKey key_;
  };

  // Tiles that a target takes over. They count from the start of EDRAM and never pass its end.
  struct Transfer {
    // In the destination's pixels, without the resolution scale.
    struct Rectangle {
      uint32_t x = 0;
      uint32_t y = 0;
      uint32_t width = 0;
      uint32_t height = 0;

      bool operator==(const Rectangle&) const = default;
    };

    // A partial row, whole rows and a partial row, each in up to four pieces around a cutout.
    static constexpr uint32_t kMaxRectangles = 12;

    uint32_t start_tiles = 0;
    uint32_t end_tiles = 0;
    RenderTarget* source = nullptr;
    // Has the tiles' depth at the host's precision, to be kept wherever the source's bits still
    // agree with it. May be null or the destination itself.
    RenderTarget* host_depth_source = nullptr;

    // Counts the rectangles that cover the tiles in a target, less the cutout, and writes them to
    // `rectangles` unless that is null. `pitch_tiles` is RenderTargetKey::GetPitchTiles.
    static uint32_t GetRangeRectangles(uint32_t start_tiles, uint32_t end_tiles,
                                       uint32_t base_tiles, uint32_t pitch_tiles,
                                       xenos::MsaaSamples msaa_samples, bool is_64bpp,
                                       Rectangle* rectangles, const Rectangle* cutout = nullptr);
    uint32_t GetRectangles(RenderTargetKey destination, Rectangle* rectangles,
                           const Rectangle* cutout = nullptr) const {
      return GetRangeRectangles(start_tiles, end_tiles, destination.base_tiles,
                                destination.GetPitchTiles(), destination.msaa_samples,
                                destination.Is64bpp(), rectangles, cutout);
    }

    bool operator==(const Transfer&) const = default;
  };

  // The tiles of a resolve's span that one target owns. Rows and columns count from the span's
  // first tile; the rows between the first and the last are whole.
  struct ResolveCopyDumpRectangle {
    // A block of whole tiles, `offset` tiles after the span's first.
    struct Dispatch {
      uint32_t offset = 0;
      uint32_t width_tiles = 0;
      uint32_t height_tiles = 0;

      bool operator==(const Dispatch&) const = default;
    };

    static constexpr uint32_t kMaxDispatches = 3;

    RenderTarget* render_target = nullptr;
    uint32_t row_first = 0;
    uint32_t rows = 0;
    uint32_t row_first_start = 0;
    uint32_t row_last_end = 0;

    // Returns how many it wrote.
    uint32_t GetDispatches(uint32_t pitch_tiles, uint32_t row_length_used,
                           std::span<Dispatch, kMaxDispatches> dispatches) const;
  };

  // How interlocked pixel shaders treat one colour target.
  struct PSIColorFormatInfo {
    // Colour low, alpha low, colour high, alpha high.
    std::array<float, 4> clamp;
    // The stored bits that a write leaves alone; all ones when the target is not written.
    std::array<uint32_t, 2> keep_mask;

    bool IsWritten() const { return (keep_mask[0] & keep_mask[1]) != UINT32_MAX; }
  };

  RenderTargetCache(const RenderTargetCache&) = delete;
  RenderTargetCache& operator=(const RenderTargetCache&) = delete;
  virtual ~RenderTargetCache() = default;

  virtual Path GetPath() const = 0;

  // Destroys every target at once: the GPU must have finished with them.
  virtual void ClearCache();
  virtual void BeginFrame();

  // Binds the targets of the draw in the register file and gives them the tiles that it can reach.
  // The backend must then perform their transfers. False when the draw cannot proceed.
  virtual bool Update(bool is_rasterization_done, reg::RB_DEPTHCONTROL normalized_depth_control,
                      uint32_t normalized_color_mask, const Shader& vertex_shader);

  uint32_t draw_resolution_scale_x() const { return draw_resolution_scale_x_; }
  uint32_t draw_resolution_scale_y() const { return draw_resolution_scale_y_; }
  bool IsDrawResolutionScaled() const {
    return draw_resolution_scale_x_ > 1 || draw_resolution_scale_y_ > 1;
  }

  // In guest pixels.
  uint32_t GetRenderTargetHeight(uint32_t pitch_tiles_at_32bpp,
                                 xenos::MsaaSamples msaa_samples) const;

  // The host depth store shaders' constant and group counts for a rectangle of a transfer.
  void GetHostDepthStoreRectangleInfo(const Transfer::Rectangle& rectangle,
                                      xenos::MsaaSamples msaa_samples, uint32_t& rectangle_constant,
                                      uint32_t& group_count_x, uint32_t& group_count_y) const;

  // `write_mask` is the target's four bits of the normalized colour mask.
  static PSIColorFormatInfo GetPSIColorFormatInfo(xenos::ColorRenderTargetFormat format,
                                                  uint32_t write_mask);

 protected:
  RenderTargetCache(const RegisterFile& register_file, const memory::Memory& memory,
                    uint32_t draw_resolution_scale_x, uint32_t draw_resolution_scale_y);

  void InitializeCommon() { DestroyAllRenderTargets(/*shutting_down=*/false); }
  void ShutdownCommon() { DestroyAllRenderTargets(/*shutting_down=*/true); }
  // A backend calls this before it destroys what its targets depend on.
  void DestroyAllRenderTargets(bool shutting_down);

  // Whether k_8_8_8_8_GAMMA needs other images than k_8_8_8_8.
  virtual bool IsGammaFormatHostStorageSeparate() const = 0;
  // In host pixels.
  virtual uint32_t GetMaxRenderTargetWidth() const = 0;
  virtual uint32_t GetMaxRenderTargetHeight() const = 0;
  // Null on failure: draws then go without the target, and it is not tried again.
  virtual std::unique_ptr<RenderTarget> CreateRenderTarget(RenderTargetKey key) = 0;
  // Whether the host keeps depth values that the guest's format cannot hold.
  virtual bool IsHostDepthEncodingDifferent(xenos::DepthRenderTargetFormat format) const = 0;
  // The draw is about to use tiles that earlier draws wrote through another view.
  virtual void RequestPixelShaderInterlockBarrier() {}

  // Every earlier write to EDRAM is now ordered before what follows.
  void PixelShaderInterlockFullEdramBarrierPlaced();

  const RegisterFile& register_file() const { return register_file_; }
  // By slot; null where the last Update bound nothing, and always with the interlock.
  const std::array<RenderTarget*, kSlotCount>& last_update_render_targets() const {
    return render_targets_;
  }
  const std::array<std::vector<Transfer>, kSlotCount>& last_update_transfers() const {
    return transfers_;
  }

  // Gives the tiles under a resolve's clears to their targets; a target that is not cleared comes
  // out null. The transfers are needed only outside the rectangle. False when nothing is cleared.
  bool PrepareHostRenderTargetsResolveClear(const draw_util::ResolveInfo& resolve_info,
                                            Transfer::Rectangle& clear_rectangle,
                                            RenderTarget*& depth_render_target,
                                            std::vector<Transfer>& depth_transfers,
                                            RenderTarget*& color_render_target,
                                            std::vector<Transfer>& color_transfers);

  // Who owns the tiles of a span (draw_util::GetResolveEdramTileSpan), in the span's order.
  void GetResolveCopyRectanglesToDump(uint32_t base_tiles, uint32_t row_length_used, uint32_t rows,
                                      uint32_t pitch_tiles,
                                      std::vector<ResolveCopyDumpRectangle>& rectangles) const;
  // The same, with the dispatches of all the rectangles one after the other.
  void GetResolveCopyDispatchesToDump(
      uint32_t base_tiles, uint32_t row_length_used, uint32_t rows, uint32_t pitch_tiles,
      std::vector<ResolveCopyDumpRectangle>& rectangles,
      std::vector<ResolveCopyDumpRectangle::Dispatch>& dispatches) const;

 private:
  // By slot; empty where unused.
  using Keys = std::array<RenderTargetKey, kSlotCount>;

  // The key's pitch and samples; false when no target can have them.
  bool DescribeSurface(uint32_t pitch_tiles_at_32bpp, xenos::MsaaSamples samples,
                       RenderTargetKey& surface);
  RenderTargetKey MakeColorKey(RenderTargetKey surface, uint32_t base_tiles,
                               xenos::ColorRenderTargetFormat format) const;
  Keys GetUsedKeys(RenderTargetKey surface, reg::RB_DEPTHCONTROL depth_control,
                   uint32_t color_mask) const;
  static RenderTargetKey MakeDepthKey(RenderTargetKey surface, uint32_t base_tiles,
                                      xenos::DepthRenderTargetFormat format);
  static void DropTargetsWithSharedBase(Keys& keys);
  // The tiles from a target's base to the next base among `keys`.
  static uint32_t GetTilesAvailable(RenderTargetKey key, const Keys& keys);
  // The tiles from its base that a target uses for `height` rows of pixels.
  static uint32_t GetTilesUsed(RenderTargetKey key, const Keys& keys, uint32_t height);

  void BindHostRenderTargets(Keys keys, uint32_t height);
  void OrderInterlockedDraw(const Keys& keys, uint32_t height);
  RenderTarget* ClaimForClear(RenderTargetKey key, const Keys& keys,
                              const Transfer::Rectangle& rectangle,
                              std::vector<Transfer>& transfers);
  // Appends the transfers that bring the tiles' contents to their new owner.
  void TakeOver(RenderTargetKey key, uint32_t first_tile, uint32_t tile_count,
                std::vector<Transfer>& transfers);

  RenderTarget* GetOrCreateRenderTarget(RenderTargetKey key);
  // Null for an empty key.
  RenderTarget* FindRenderTarget(RenderTargetKey key) const;

  const RegisterFile& register_file_;
  const uint32_t draw_resolution_scale_x_;
  const uint32_t draw_resolution_scale_y_;
  DrawExtentEstimator extent_estimator_;

  // By the key's word; null where creation failed.
  std::unordered_map<uint32_t, std::unique_ptr<RenderTarget>> created_;
  EdramOwnership ownership_;

  std::array<RenderTarget*, kSlotCount> render_targets_{};
  std::array<std::vector<Transfer>, kSlotCount> transfers_;

  bool surface_error_logged_ = false;  // In this frame.
};

}  // namespace qor::graphics
