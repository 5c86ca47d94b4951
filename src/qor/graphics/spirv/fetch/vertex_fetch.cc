#include "qor/graphics/spirv/fetch/vertex_fetch.h"

namespace qor::graphics::spirv {

void ProcessVertexFetchInstruction(Context& ctx, const ParsedVertexFetchInstruction&) {
  ctx.emit_translation_error("vertex fetches are unimplemented", /*is_fatal=*/true);
}

}  // namespace qor::graphics::spirv
