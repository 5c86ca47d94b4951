#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "prismark/post/mat4d.h"
#include "prismark/post/motion_vectors.h"
#include "prismark/post/providers/frame_generation.h"
#include "prismark/post/providers/xess.h"
#include "prismark/post/taa.h"

namespace prismark {

// As the game has it: row-major, for row vectors.
using ViewProjection = std::array<float, 16>;

// Leaves all three as they are when the matrix is no perspective with 0 < near < far.
void CameraFromViewProjection(const ViewProjection& m, float& near_plane, float& far_plane,
                              float& fov_y);

// The front of temporal antialiasing and upscaling: owns the scene's jitter, makes its motion
// vectors and hands them to a provider. Of those only TAA is in this build.
// Owned by the renderer core; renderer thread only.
class Upscaler {
 public:
  enum class Mode : uint32_t { kNativeAa, kQuality, kBalanced, kPerformance, kUltraPerformance };
  enum class Provider : uint32_t { kDlss, kFsr, kXess, kTaa };

  // What a value of the flag prismark_antialiasing asks for.
  struct Choice {
    Mode mode;
    Provider provider;
    int32_t fsr_generation;
  };

  // The finished 3D view.
  struct Scene {
    gfx::Texture* color = nullptr;
    gfx::Texture* depth = nullptr;
    gfx::TextureView* depth_view = nullptr;  // For shaders.
    gfx::Texture* output = nullptr;          // May be `color`.
    ViewProjection view_projection{};
    DepthRange depth_range{};
    ObjectMotionCallback object_motion{};  // Optional.
    // Optional; used in place of the two frames' view-projections.
    const Mat4d* camera_vote = nullptr;
  };

  // Both are set before `Initialize`. Generation 4 is FSR 4, and anything below FSR 3.1.
  static inline int32_t fsr_generation = 4;
  static inline float sharpness = 0;

  // Empty for a value that names no temporal mode.
  static std::optional<Choice> ParseChoice(std::string_view text);
  static const char* ProviderName(Provider provider);
  static const char* ModeName(Provider provider, Mode mode);
  const char* Name() const { return ModeName(provider_, mode_); }

  // False, with the reason in the log, when the provider cannot run.
  bool Initialize(gfx::RenderDevice* device, uint32_t output_width, uint32_t output_height,
                  Mode mode, Provider provider);
  bool ready() const { return ready_; }
  Mode mode() const { return mode_; }
  Provider provider() const { return provider_; }
  uint32_t render_width() const { return render_width_; }
  uint32_t render_height() const { return render_height_; }
  uint32_t output_width() const { return output_width_; }
  uint32_t output_height() const { return output_height_; }

  // At every present.
  void NextFrame();
  // By how many render pixels, right and down, this frame's scene is to be shifted.
  const std::array<float, 2>& jitter() const { return jitter_; }

  // Once a frame; true when the output holds the antialiased picture. Leaves nothing set on the
  // context. After a failure that it has logged it declines for good.
  bool Apply(gfx::Context* context, const Scene& scene);
  // The successes since the last call.
  uint32_t TakeApplied() { return std::exchange(applied_, 0); }
  // Output pixels between the last vote and the view-projections; -1 when not measured.
  double vote_distance() const { return vote_distance_; }

  bool frame_generation() const { return frame_generation_; }
  void set_frame_generation(bool wanted) { frame_generation_ = wanted; }
  // Filled by each successful `Apply` while frame generation is wanted.
  const FrameGeneration::View& frame_generation_view() const { return view_; }

 private:
  bool InitializeDlss();
  bool InitializeFsr();
  bool LoadProvider();
  bool CreatePasses();
  bool EnsureResources(const Scene& scene);
  // Empty when the history is of no use in this frame.
  std::optional<Mat4d> ChooseReprojection(const Scene& scene);
  bool DrawMotion(gfx::Context* context, const Scene& scene,
                  const std::optional<Mat4d>& reprojection);
  bool CopyDepth(gfx::Context* context, gfx::TextureView* depth_view);
  Fsr::Inputs ProviderInputs(const Scene& scene, bool reset) const;
  bool ApplyFsr(gfx::Context* context, gfx::TextureView* depth_view, const Fsr::Inputs& inputs);
  // Always false.
  bool Fail(const char* reason);

  gfx::RenderDevice* device_ = nullptr;
  bool ready_ = false;
  bool failed_ = false;
  Mode mode_ = Mode::kNativeAa;
  Provider provider_ = Provider::kDlss;
  std::variant<std::monostate, Fsr, Xess, Taa> binding_;
  uint32_t render_width_ = 0, render_height_ = 0;
  uint32_t output_width_ = 0, output_height_ = 0;

  gfx::Ref<gfx::Buffer> constants_;
  gfx::FullScreenPass motion_pass_, depth_pass_;
  gfx::Ref<gfx::Texture> motion_, depth_copy_, provider_output_;

  uint32_t frame_ = 0;
  uint32_t jitter_phases_ = 64;
  std::array<float, 2> jitter_{};
  ViewProjection previous_view_projection_{};
  std::optional<uint32_t> last_applied_frame_;
  uint32_t applied_ = 0;
  double vote_distance_ = -1;

  bool frame_generation_ = false;
  FrameGeneration::View view_;
};

}  // namespace prismark
