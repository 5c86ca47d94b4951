/*
 * Keeps the shaders it is given in a map under a hash of their words, and marks shader storage as
 * finished without loading any.
 */
#include "plugin/null_graphics.h"

#include <xxhash.h>

#include "qor/graphics/command/shader_storage_progress.h"

namespace varnok::gpu {

using qor::graphics::Shader;

void NullCommandProcessor::InitializeShaderStorage(const std::filesystem::path& cache_root,
                                                   uint32_t title_id, bool blocking) {
  qor::graphics::GetShaderStorageProgress().finished = 1;
}

// Pointers that LoadShader gave out end with the clearing, which therefore comes after the base's
// shutdown.
void NullCommandProcessor::ShutdownContext() {
  CommandProcessor::ShutdownContext();
  shaders_.clear();
}

Shader* NullCommandProcessor::LoadShader(qor::graphics::xenos::ShaderType type,
                                         uint32_t guest_address, const uint32_t* words,
                                         uint32_t word_count) {
  const uint64_t hash = XXH3_64bits(words, word_count * sizeof(uint32_t));
  // The same words loaded again, even from another guest address, give back the first entry, as
  // `try_emplace` builds one only for a new hash.
  return &shaders_.try_emplace(hash, type, hash, words, word_count).first->second;
}

std::unique_ptr<qor::graphics::CommandProcessor> NullGraphicsSystem::CreateCommandProcessor() {
  return std::make_unique<NullCommandProcessor>(this, kernel_state());
}

}  // namespace varnok::gpu
