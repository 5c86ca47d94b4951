#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "prismark/device/blitter.h"

namespace prismark {

// Brings the finished picture into its rectangle of the window with the chosen filter and
// sharpening. Owned by the renderer core; renderer thread only.
class Scaling {
 public:
  enum class Filter : uint32_t {
    kBilinear,  // With contrast-adaptive sharpening when asked for.
    kFsr,       // Edge-adaptive enlarging, then contrast-limited sharpening.
    kNis,       // Directional enlarging with an unsharp mask, in compute passes.
  };
  struct Size {
    uint32_t width = 0, height = 0;

    bool operator==(const Size&) const = default;
  };

  // Bilinear, with a warning, for a text that names no filter.
  static Filter ParseFilter(std::string_view text);
  static const char* FilterName(Filter filter);
  // Whether the filter has passes and they can be made. Compiles them, which takes a while.
  static bool Supported(gfx::RenderDevice* device, Filter filter);
  // The sizes through which a picture is enlarged, none by more than two; the last is `out`.
  // Empty unless it is enlarged and shrunk on neither axis.
  static std::vector<Size> Steps(Size in, Size out);

  // `sharpness` runs from 0 to 1; below 0 is the filter's default. False leaves it inactive.
  bool Initialize(gfx::RenderDevice* device, Filter filter, float sharpness);
  Filter filter() const { return filter_; }
  // Plain bilinear scaling is the caller's.
  bool active() const { return active_; }

  // Draws the top-left `width` x `height` of the source. False when the caller must do so.
  bool Apply(gfx::Context* context, Blitter& blitter, gfx::TextureView* source, uint32_t width,
             uint32_t height, gfx::TextureView* target, const BlitRect& rect);
  // The pictures drawn since the last call.
  uint32_t TakeApplied() { return std::exchange(applied_, 0); }

 private:
  enum class Pass : uint8_t { kEasu, kRcas, kCas, kNisScaler, kNisSharpen };
  // The top-left part of a texture.
  struct Picture {
    gfx::TextureView* view;
    Size size;
  };
  struct Destination {
    gfx::TextureView* view;
    BlitRect rect;
  };

  static std::string PassName(Pass pass);

  void SetSharpness(float sharpness);
  bool MakePasses();
  bool MakePixelPass(Pass pass, std::string_view text);
  bool MakeNisPasses();
  std::string DescribeSharpness() const;
  std::string DescribePasses() const;

  bool ApplyFilter(gfx::Context* context, Blitter& blitter, const Picture& source,
                   const Destination& target);
  bool ApplyFsr(gfx::Context* context, Picture source, const Destination& target);
  bool ApplyNis(gfx::Context* context, Blitter& blitter, Picture source, const Destination& target);
  bool ApplyCas(gfx::Context* context, Blitter& blitter, Picture source, const Destination& target);
  gfx::Texture* Intermediate(size_t index, Size size);
  bool DrawPass(gfx::Context* context, Pass pass, const Picture& source, const Destination& target,
                float sharpness = 0);
  bool DispatchNis(gfx::Context* context, const Picture& source, gfx::Texture* output,
                   float sharpness);

  gfx::RenderDevice* device_ = nullptr;
  Filter filter_ = Filter::kBilinear;
  bool active_ = false;
  // Negative: that pass is left out.
  float rcas_stops_ = -1;
  float cas_sharpness_ = -1;
  float nis_sharpness_ = 0.5f;

  gfx::Ref<gfx::Buffer> constants_, nis_constants_;
  std::array<gfx::FullScreenPass, 3> pixel_passes_;
  gfx::ComputePass nis_scaler_, nis_sharpen_;
  std::array<gfx::Ref<gfx::Texture>, 3> intermediates_;

  // For the sizes last asked for.
  Size in_, out_;
  std::vector<Size> steps_;
  bool sizes_logged_ = false;
  uint32_t applied_ = 0;
};

}  // namespace prismark
