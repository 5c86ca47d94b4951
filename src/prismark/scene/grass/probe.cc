/*
 * Holds one question and its answer behind a mutex; the question stays pending until an answer
 * with its id arrives, and a new one replaces both.
 */
#include "prismark/scene/grass/probe.h"

#include <mutex>

namespace prismark {
namespace {

constinit struct {
  std::mutex mutex;
  GrassQuestion question;
  std::optional<float> height;
} g_probe;

}  // namespace

void GrassProbe(float x, float z, uint32_t id) {
  const std::lock_guard lock(g_probe.mutex);
  g_probe.question = {x, z, id};
  g_probe.height.reset();
}

bool GrassProbeResult(uint32_t* id, float* height) {
  const std::lock_guard lock(g_probe.mutex);
  if (!g_probe.height) return false;
  *id = g_probe.question.id;
  *height = *g_probe.height;
  return true;
}

std::optional<GrassQuestion> PendingGrassProbe() {
  const std::lock_guard lock(g_probe.mutex);
  if (g_probe.question.id == 0 || g_probe.height) return std::nullopt;
  return g_probe.question;
}

// An answer comes frames late, so one whose question has been replaced is dropped by its id.
// Successive questions therefore need different ids.
void AnswerGrassProbe(uint32_t id, float height) {
  const std::lock_guard lock(g_probe.mutex);
  if (id == g_probe.question.id) g_probe.height = height;
}

}  // namespace prismark
