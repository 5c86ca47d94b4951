/*
 * Hashes all bytes of a key, its two shader pointers included.
 */
#include "prismark/draw/storage/pipeline_state.h"

#include <xxhash.h>

namespace prismark {

size_t PipelineStateHash::operator()(const PipelineState& state) const {
  return XXH3_64bits(&state, sizeof(state));
}

}  // namespace prismark
