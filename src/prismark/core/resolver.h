#pragma once

#include <optional>

#include "prismark/core/host_targets.h"
#include "qor/base/environment.h"

namespace prismark {

// The physical address at which the texture of a resolve or a present begins.
uint32_t BaseAddress(const qor::graphics::xenos::yu_gpu_texture_fetch_t& fetch);

// What one resolve has copied.
struct ResolveCopy {
  // The source's own target, or the one that was drawn over its memory later.
  const HostTarget* read = nullptr;
  bool through_alias = false;
  ResolvedTexture* texture = nullptr;
  gfx::TextureView* slice_view = nullptr;
  uint32_t guest_width = 0, guest_height = 0;
  // In host pixels; of one size unless the copy is scaled.
  BlitRect from, to;
  bool scaled = false;
};

// Carries out the guest's resolves from host targets into resolved textures. A resolve is `Copy`,
// then `Commit` if that gave something, then `Clear` in any case. Renderer thread only.
class Resolver {
 public:
  struct Counters {
    uint32_t done = 0;
    uint32_t skipped = 0;
    uint32_t mirrored = 0;
  };

  Resolver(RenderContext& render, HostTargets& targets) : render_(render), targets_(targets) {}

  // `source` is the target of the command's source surface, or null. Empty for a skipped resolve.
  std::optional<ResolveCopy> Copy(const ResolveCommand& command, HostTarget* source);
  // Has the texture, as it is by now, stand for its guest memory.
  void Commit(const ResolveCommand& command, ResolvedTexture& texture);
  void Clear(const ResolveCommand& command, HostTarget* source);

  Counters TakeCounters() { return std::exchange(counters_, {}); }

 private:
  std::optional<ResolveCopy> Plan(const ResolveCommand& command, const HostTarget& source);
  ResolvedTexture* FindDestination(const ResolveCommand& command, const HostTarget& source);
  // Moves `area` to the alias's pixels when there is one.
  const HostTarget* FindLaterAlias(const ResolveCommand& command, const HostTarget& source,
                                   BlitRect& area);
  void LogAlias(const ResolveCommand& command, const HostTarget& alias);
  void CopyPackedDepth(const ResolveCommand& command, const ResolveCopy& copy);
  void WriteToMirror(const ResolvedTexture& texture);

  RenderContext& render_;
  HostTargets& targets_;
  Counters counters_;
  const bool logs_mirror_writes_ = qor::GetEnv("PMX_D140_LOG").has_value();
  qor::LogLimit dimension_message_{1}, one_sample_message_{1}, mirror_message_{1};
  qor::LogLimit color_alias_message_{1}, depth_alias_message_{1};
};

}  // namespace prismark
