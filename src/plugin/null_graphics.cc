#include "plugin/null_graphics.h"

#include <xxhash.h>

namespace varnok::gpu {

using qor::graphics::Shader;

void NullCommandProcessor::ShutdownContext() {
  CommandProcessor::ShutdownContext();
  shaders_.clear();
}

Shader* NullCommandProcessor::LoadShader(qor::graphics::xenos::ShaderType type,
                                         uint32_t guest_address, const uint32_t* words,
                                         uint32_t word_count) {
  const uint64_t hash = XXH3_64bits(words, word_count * sizeof(uint32_t));
  return &shaders_.try_emplace(hash, type, hash, words, word_count).first->second;
}

std::unique_ptr<qor::graphics::CommandProcessor> NullGraphicsSystem::CreateCommandProcessor() {
  return std::make_unique<NullCommandProcessor>(this, kernel_state());
}

}  // namespace varnok::gpu
