// The part of the public interface that needs the whole renderer.

#include <cstdlib>
#include <utility>

#include "prismark/capture/hooks.h"
#include "prismark/core/renderer.h"
#include "prismark/diagnostics/trace/trace.h"
#include "prismark/diagnostics/verify/observer.h"
#include "prismark/prismark.h"
#include "qor/graphics/flags/mirror/flag_mirror.h"
#include "qor/logging/log.h"

namespace prismark {
namespace {

// Whoever listens to the hooks. Any may be null.
struct Parts {
  const Profile& profile;
  std::unique_ptr<TraceListener> trace;
  std::unique_ptr<StateObserver> observer;
  std::unique_ptr<Renderer> renderer;
};

// Only `Shutdown` destroys them: at any other exit guest threads may still be calling.
Parts* g_parts = nullptr;

// False when the renderer's thread runs on.
bool StopRenderer() { return !g_parts || !g_parts->renderer || g_parts->renderer->Stop(); }

// An orderly end goes on to take the window, the graphics system and the process's own state away
// from under the renderer's thread, so that thread is waited for however long its last command
// takes, as on a loaded machine a present alone can take longer than the second of an exit.
void AwaitRenderer(Renderer& renderer) {
  if (renderer.Stop()) return;
  QOR_LOG_WARN("[prismark] the renderer's thread is still busy after a second: waiting for it");
  while (!renderer.Stop()) continue;
}

}  // namespace

bool Initialize(const Profile& profile, qor::system::IGraphicsSystem* graphics,
                qor::ui::Window* window, const std::filesystem::path& cache_root) {
  QOR_LOG_INFO("[prismark] profile: {} (XDK {})", profile.name, profile.xdk_version);
  // The program's copy of the GPU code reads the plug-in's settings from here on, renderer or not;
  // while the renderer runs they are taken again at each of its frame ends.
  qor::graphics::RefreshMirroredFlags();
  g_parts = new Parts{profile, trace::Initialize(profile), observer::Initialize(profile, graphics),
                      Renderer::Start(profile, graphics, window, cache_root)};
  Renderer* renderer = g_parts->renderer.get();
  StateTracker* tracker =
      StartHooks(profile, {.trace = g_parts->trace.get(),
                           .observer = g_parts->observer.get(),
                           .renderer = renderer ? &renderer->capture() : nullptr});
  if (!renderer) return false;
  renderer->SetTracker(tracker);
  RunningRenderer::Set(renderer);
  // The thread must not go on while static objects are destroyed.
  std::atexit([] { StopRenderer(); });
  return true;
}

void Shutdown() {
  RunningRenderer::Set(nullptr);
  Parts* parts = std::exchange(g_parts, nullptr);
  if (!parts) return;
  if (parts->renderer) AwaitRenderer(*parts->renderer);
  StartHooks(parts->profile, {});
  delete parts;
}

}  // namespace prismark
