/*
 * Holds the latest notes from the game's side until the renderer asks for them. Scope views and
 * menu notes carry a time and expire by age when read, so nobody has to withdraw them. Lamp lists
 * stay until replaced and are copied out under their mutex. A scope view is also queued to the
 * running renderer, if there is one.
 */
#include "prismark/core/notes/game_notes.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "prismark/core/notes/running_renderer.h"
#include "qor/base/clock.h"
#include "qor/logging/log.h"

namespace prismark {
namespace {

constexpr std::chrono::milliseconds kScopeNoteLife(250);
constexpr std::chrono::milliseconds kGameMenuNoteLife(1500);

struct ScopeNote {
  ScopeViewNote view;
  qor::Clock::time_point time;
};

struct NightLists {
  std::vector<NightLamp> lamps;
  std::vector<NightModelLamps> models;
  uint64_t models_version = 0;
};

std::mutex g_scope_mutex;
ScopeNote g_scope_note;

// The clock's epoch stands for never.
std::atomic<qor::Clock::time_point> g_game_menu_at;

// Guards both lists and the version. The flag beside it is atomic so that AnyNightLamps needs no
// lock.
std::mutex g_night_lamps_mutex;
std::atomic<bool> g_night_lamps_present;

// Never destroyed, since the level's detached reader may still note lamps during exit.
NightLists& Lists() {
  static NightLists& lists = *new NightLists;
  return lists;
}

// The finite test comes first because std::clamp would pass a NaN through.
float ClampFinite(float value, float least, float most, float fallback) {
  return std::isfinite(value) ? std::clamp(value, least, most) : fallback;
}

}  // namespace

void NoteScopeView(bool active, const float* right, const float* up, const float* back, float zoom,
                   float amount) {
  // A null axis becomes zeros, so a caller that ends the view need not supply any.
  const auto axis = [](const float* v) {
    return v ? std::array{v[0], v[1], v[2]} : std::array<float, 3>{};
  };
  const ScopeViewNote view{.active = active,
                           .right = axis(right),
                           .up = axis(up),
                           .back = axis(back),
                           .zoom = ClampFinite(zoom, 0.05f, 4, 0.5f),
                           .amount = ClampFinite(amount, 0, 2, 1)};
  {
    // The lock ends before the view is queued, so readers never wait for the renderer's queue.
    const std::lock_guard lock(g_scope_mutex);
    g_scope_note = {view, qor::Clock::now()};
  }
  if (RunningRenderer* renderer = RunningRenderer::Get()) renderer->QueueScopeView(view);
}

bool ScopeView(float* right, float* up, float* back, float& zoom, float& amount) {
  const std::lock_guard lock(g_scope_mutex);
  const ScopeViewNote& view = g_scope_note.view;
  // An age of exactly 250 ms still counts.
  if (!view.active || qor::Clock::now() - g_scope_note.time > kScopeNoteLife) return false;
  std::ranges::copy(view.right, right);
  std::ranges::copy(view.up, up);
  std::ranges::copy(view.back, back);
  zoom = view.zoom;
  amount = view.amount;
  return true;
}

void NoteGameMenu() { g_game_menu_at = qor::Clock::now(); }

bool GameMenuRecently() {
  // Loaded once, so that both tests below judge the same note even if another arrives between
  // them.
  const qor::Clock::time_point noted = g_game_menu_at;
  return noted != qor::Clock::time_point() && qor::Clock::now() - noted < kGameMenuNoteLife;
}

void NightLamps(const NightLamp* lamps, uint32_t count) {
  // A zero count makes the range below empty, so the null pointer is never read.
  if (!lamps) count = 0;
  const std::lock_guard lock(g_night_lamps_mutex);
  Lists().lamps.assign(lamps, lamps + count);
  g_night_lamps_present = count != 0;
  QOR_LOG_INFO("[prismark] night: {} lamps of the level (D163)", count);
}

void NightModels(const NightModelLamps* models, uint32_t count) {
  if (!models) count = 0;
  const std::lock_guard lock(g_night_lamps_mutex);
  Lists().models.assign(models, models + count);
  // Raised even for an empty or identical list, so a reader also learns that its models are gone.
  ++Lists().models_version;
  QOR_LOG_INFO("[prismark] night: {} models with lamps (D163)", count);
}

bool AnyNightLamps() { return g_night_lamps_present; }

void CopyNightLamps(std::vector<NightLamp>& lamps) {
  const std::lock_guard lock(g_night_lamps_mutex);
  lamps = Lists().lamps;
}

bool CopyChangedNightModels(std::vector<NightModelLamps>& models, uint64_t& version) {
  const std::lock_guard lock(g_night_lamps_mutex);
  // Before the first note both versions are 0, so a new caller gets false and keeps its empty
  // list.
  if (version == Lists().models_version) return false;
  version = Lists().models_version;
  models = Lists().models;
  return true;
}

}  // namespace prismark
