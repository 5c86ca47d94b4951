#include "qor/graphics/spirv/alu/alu.h"

namespace qor::graphics::spirv {

void ProcessAluInstruction(Context& ctx, const ParsedAluInstruction&, uint8_t) {
  ctx.emit_translation_error("ALU instructions are unimplemented", /*is_fatal=*/true);
}

}  // namespace qor::graphics::spirv
