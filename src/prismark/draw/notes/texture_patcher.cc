/*
 * Holds the patcher and a request counter in atomics; a repatch request only raises the count,
 * which readers can compare with an earlier value.
 */
#include "prismark/draw/notes/texture_patcher.h"

#include <atomic>

namespace prismark {
namespace {

std::atomic<TexturePatcher> g_patcher = nullptr;
std::atomic<uint32_t> g_repatch_count = 0;

}  // namespace

void SetTexturePatcher(TexturePatcher patcher) { g_patcher = patcher; }

TexturePatcher GetTexturePatcher() { return g_patcher; }

void RepatchTextures() { ++g_repatch_count; }

uint32_t RepatchCount() { return g_repatch_count; }

}  // namespace prismark
