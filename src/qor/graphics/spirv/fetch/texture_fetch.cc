#include "qor/graphics/spirv/fetch/texture_fetch.h"

namespace qor::graphics::spirv {

void ProcessTextureFetchInstruction(Context& ctx, const ParsedTextureFetchInstruction&) {
  ctx.emit_translation_error("texture fetches are unimplemented", /*is_fatal=*/true);
}

}  // namespace qor::graphics::spirv
