#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "prismark/device/device.h"
#include "prismark/draw/diagnostics.h"
#include "prismark/draw/draw_settings.h"
#include "prismark/draw/draw_stats.h"
#include "prismark/draw/hud/hud_classifier.h"
#include "prismark/draw/motion/camera_moves.h"
#include "prismark/draw/motion/motion_pass.h"
#include "prismark/draw/motion/tick_interpolation.h"
#include "prismark/draw/pipelines/stored_pipelines.h"
#include "prismark/draw/scene/projection_votes.h"
#include "prismark/draw/state/alpha_to_coverage.h"
#include "prismark/draw/state/context_cache.h"
#include "prismark/post/camera_vote.h"
#include "prismark/profile/guest_program.h"
#include "prismark/profile/profile.h"

namespace prismark {

// Turns guest draws into host draws, and owns what that takes: the mirror of guest memory, guest
// textures, shaders and pipelines. A draw sets all that it needs on the context, so other passes
// may use that in between without telling. Owned by the renderer core; renderer thread only.
class DrawPath {
 public:
  using Copy = GuestCopy;
  using Ranges = std::vector<GuestMemory::Range>;

  // What it points to outlives the draw path.
  struct Setup {
    Device* device = nullptr;
    // The renderer's, which the core brings up to date before each draw.
    qor::graphics::RegisterFile* registers = nullptr;
    qor::memory::Memory* memory = nullptr;
    ResolvedTextures* resolved = nullptr;
    Blitter* blitter = nullptr;  // Without it, no resolve is written into the mirror.
    RenderScale render_scale;
    // The storage files' path without their endings; empty for none.
    std::filesystem::path storage_base;
    // Pixel shaders that read their position get the host pixel's centre.
    bool texel_centre = false;
    std::span<const TextureSizeConstant> texture_size_constants;
    // Called when a draw has had to upload: the moment for `UploadAhead`.
    std::function<void()> upload_ahead;
  };

  DrawPath() = default;
  DrawPath(const DrawPath&) = delete;
  DrawPath& operator=(const DrawPath&) = delete;
  ~DrawPath();

  // After a failure the draw path is only fit to be destroyed.
  bool Initialize(const Setup& setup);

  DrawSettings& settings() { return settings_; }
  HudClassifier& hud() { return hud_; }
  CameraMoves& moves() { return moves_; }

  // Draws what the registers describe. While `tiling`, the whole tiled target is drawn at once.
  // False when the draw was skipped.
  bool Draw(const GuestProgram& vertex_program, const GuestProgram& pixel_program,
            std::span<const Copy> copies, const SurfaceTargets& targets, bool tiling);

  // Appends the vertex and index data that a later draw with these registers will read.
  void AddDrawRanges(const GuestProgram& vertex_program, const qor::graphics::RegisterFile& regs,
                     Ranges& ranges) const;
  // Uploads the data of so many later draws now, so that they need not end the render pass. Until
  // the window is ended, their pages are taken to stay as they are.
  void UploadAhead(const Ranges& ranges, uint32_t draw_count);
  void EndAheadWindow() { guest_memory_->CloseAheadWindow(); }

  // What the draws since the last call have come across.
  uint32_t TakePackedRead() { return textures_->TakePackedRead(); }
  bool TakeScopeMaskSeen() { return std::exchange(scope_mask_seen_, false); }
  // The matrix of the draw that began the main view.
  std::optional<Mat4d> TakeViewStart() { return std::exchange(view_start_, std::nullopt); }
  bool TakeProjection(GtaoProjection& projection, DepthRange& range) {
    return projections_.Take(projection, range);
  }
  // Also starts the next vote. `DrawObjectMotion` goes by the result.
  bool TakeCameraVote(Mat4d& camera, uint32_t& votes, uint32_t& offers);

  // Of the main view's last draw, and of the last one that voted with a distant far plane.
  DepthRange last_depth_range() const { return last_depth_range_; }
  DepthRange world_depth_range() const { return world_depth_range_; }

  // Draws the frame's moving objects, in pixels to their previous place; returns how many. The
  // upscaler and the blur both ask in one frame, so the objects are kept until `EndFrame`.
  uint32_t DrawObjectMotion(gfx::TextureView* motion_target, gfx::TextureView* depth);

  // At each frame end, in this order.
  DrawStats TakeStats();
  void EndFrame();

  // Another pass has set its own targets, viewport, scissor or resources on the context, so the
  // next draw sets its own again, even where they are the ones that the last draw set.
  void ForgetBindings() { context_cache_.Forget(); }

  uint64_t shader_count() const { return shaders_->size(); }
  uint64_t pipeline_count() const { return pipelines_->size(); }
  uint64_t texture_loads() const { return guest_textures_->totals().loads; }
  uint64_t texture_loaded_bytes() const { return guest_textures_->totals().loaded_bytes; }
  uint64_t texture_loads_unchanged() const { return guest_textures_->totals().loads_unchanged; }
  uint64_t textures_unsupported() const { return guest_textures_->totals().unsupported; }
  uint64_t texture_count() const { return guest_textures_->totals().textures; }
  uint64_t texture_host_bytes() const { return guest_textures_->total_host_memory_usage(); }

 private:
  using GuestShader = ShaderCache::GuestShader;
  using ShaderType = ShaderCache::ShaderType;

  // Direct-mapped tables in front of the shader cache.
  struct ShaderSlot {
    uint64_t hash = 0;
    ShaderType type{};
    GuestShader* shader = nullptr;
  };
  struct HostShaderSlot {
    const GuestShader* shader = nullptr;
    uint64_t modification = 0;
    gfx::Shader* host = nullptr;
  };

  gfx::Context* context() const { return setup_.device->context(); }
  gfx::RenderDevice* render_device() const { return setup_.device->render_device(); }
  uint64_t frame() const { return setup_.device->frame(); }
  bool IsMainSize(const HostTarget* target) const;
  // Counts a skipped draw; returns false.
  bool Skip(uint32_t DrawStats::*reason);

  // draw_path.cc
  bool CreateParts();
  void OpenStorage();
  bool DrawInternal(DrawContext& draw, const GuestProgram& vertex_program,
                    const GuestProgram& pixel_program);
  void ReleaseBindings();

  // draw_pipeline.cc: from the programs to a ready pipeline.
  GuestShader* FindShader(ShaderType type, const GuestProgram& program);
  ShaderCache::Answer FindHostShader(GuestShader& shader, uint64_t modification);
  bool SelectShaders(DrawContext& draw, const GuestProgram& vertex_program,
                     const GuestProgram& pixel_program);
  bool SelectPixelShader(DrawContext& draw, const GuestProgram& program);
  bool ProcessPrimitives(DrawContext& draw);
  bool AcquireHostShaders(DrawContext& draw);
  bool SelectTargets(DrawContext& draw);
  bool CheckTargets(const DrawContext& draw);
  bool AcquirePipeline(DrawContext& draw);
  Pipeline* GetPipeline(const storage::PipelineRecord& record, const GuestShader& vertex_shader,
                        const GuestShader* pixel_shader);
  template <typename Predicate>
  bool WaitFor(DrawContext& draw, Predicate settled);

  // draw_data.cc: guest memory and textures.
  bool RequestGuestData(DrawContext& draw, uint64_t uploads_before);
  bool RequestVertices(DrawContext& draw);
  void NoteVertexSource(const DrawContext& draw, uint32_t address, uint32_t size);

  // draw_constants.cc: constants and resource bindings.
  bool UploadConstants(DrawContext& draw);
  void FillSystemConstants(const DrawContext& draw);
  void FillFetchConstants(const DrawContext& draw);
  void FillFloatConstants(const GuestShader& shader, Float4* values);
  void FixTextureSize(const GuestShader& shader, Float4* values);
  bool WantsVertexConstants(const DrawContext& draw) const;
  void RecordVertexConstants(DrawContext& draw, std::span<Float4> upload);
  bool BindResources(const DrawContext& draw);
  void SetTargets(const DrawContext& draw);

  // draw_issue.cc: placement and the host draw.
  static bool UsesCrosshairTexture(const DrawContext& draw);
  void WatchForScopeMask(const DrawContext& draw);
  bool IsClassified(const DrawContext& draw) const;
  bool IsCutToLens(const DrawContext& draw) const;
  std::optional<HostArea> Place(DrawContext& draw);
  void CutReticle(DrawContext& draw, std::optional<HostArea>& backdrop) const;
  void SetDynamicState(const DrawContext& draw);
  bool Issue(DrawContext& draw);

  // draw_scene.cc: what the scene effects learn from draws.
  static uint64_t ObjectKey(const DrawContext& draw);
  void ObserveCamera(DrawContext& draw);
  void ObserveDrawn(const DrawContext& draw);
  void TrackMotion(const DrawContext& draw);
  const Mat4d* VoteForCamera(const DrawContext& draw, const MatrixBlock& block,
                             const Float4* previous);
  bool IsLeadingVote(const Mat4d& reprojection) const;
  bool IsSameMotion(const Mat4d& a, const Mat4d& b) const;
  void KeepMotionDraw(const DrawContext& draw, const Float4* previous, const Mat4d* reprojection);

  Setup setup_;
  DrawSettings settings_;
  DrawStats stats_;

  // Each may depend on those before it.
  std::unique_ptr<GuestMemory> guest_memory_;
  std::unique_ptr<GuestTextures> guest_textures_;
  std::unique_ptr<Primitives> primitives_;
  std::unique_ptr<ShaderCache> shaders_;
  std::unique_ptr<PipelineCache> pipelines_;
  std::unique_ptr<Textures> textures_;
  std::unique_ptr<StoredPipelines> stored_;

  std::array<ShaderSlot, 256> shader_slots_{};
  std::array<HostShaderSlot, 1024> host_shader_slots_{};
  std::optional<AlphaToCoverage> alpha_to_coverage_;

  // Members that a draw does not write keep their values.
  SharedConstants shared_constants_;
  SharedConstantsUploader uploader_;
  std::array<Float4, qor::graphics::xenos::kFloatConstantsPerStage> recorded_values_;
  std::array<uint8_t, qor::graphics::xenos::kFloatConstantsPerStage> recorded_registers_;
  std::vector<gfx::Object*> objects_;
  ContextCache context_cache_;

  HudClassifier hud_;
  bool scope_mask_seen_ = false;

  CameraMoves moves_;
  std::optional<TickInterpolation> tick_interpolation_;
  ObjectMotion object_motion_;
  MotionPass motion_pass_;
  CameraVote camera_vote_;
  std::optional<Mat4d> camera_;
  std::optional<Mat4d> view_start_;
  ProjectionVotes projections_;
  DepthRange last_depth_range_;
  DepthRange world_depth_range_;

  DrawDiagnostics diagnostics_;
};

}  // namespace prismark
