/*
 * Emits loads and stores of guest memory words, whether the memory is bound as one storage buffer
 * or as an array of equal parts. Both functions pass a callback to AccessWord, which checks the
 * address, finds the buffer and lets the callback emit the actual access.
 */
#include "qor/graphics/spirv/shared_memory.h"

#include <bit>

#include "qor/graphics/spirv/branching.h"
#include "qor/graphics/spirv/system_constants.h"

namespace qor::graphics::spirv {
namespace {

constexpr uint32_t kGuestWords = xenos::kPhysicalMemorySize / sizeof(uint32_t);

// Runs `access` on the addressed word and returns its result, or `outside` when there is no word.
template <typename Access>
Value AccessWord(Context& ctx, Value address, Value outside, Access access) {
  const Pointer& memory = ctx.resources.shared_memory;
  const Value word = AsUint(address);
  const uint32_t binding_count = GetSharedMemoryBindingCount(ctx.features.max_storage_buffer_range);
  if (binding_count == 1) {
    return IfElse(
        word < kGuestWords, [&] { return access(memory[0][word]); }, outside, kLikely);
  }

  // Buffer arrays may be indexed only by constants.
  const uint32_t binding_words = kGuestWords / binding_count;
  // The mask and the shift below both need binding_words to be a power of two. With 0x1000 words
  // in each binding, word 0x2345 is word 0x345 of binding 2.
  const Value word_in_binding = word & (binding_words - 1);
  Switch<Value> binding(word >> std::countr_zero(binding_words));
  // The callback runs once for each binding, so its code is emitted in every case. An address past
  // the last binding matches no case and yields `outside`.
  for (uint32_t i = 0; i < binding_count; ++i) {
    binding.Case({i}, [&] { return access(memory[i][0][word_in_binding]); });
  }
  return binding.End(outside);
}

void ApplyAtomic(spv::Op op, spv::Id pointer, Value operand) {
  SpirvBuilder& builder = operand.builder();
  const spv::Id scope = Uint(builder, spv::ScopeDevice).id();
  const spv::Id semantics = Uint(builder, spv::MemorySemanticsMaskNone).id();
  builder.createQuadOp(op, operand.type(), pointer, scope, semantics, operand.id());
}

}  // namespace

Value LoadUint32FromSharedMemory(Context& ctx, Value address) {
  return AccessWord(ctx, address, Uint(ctx.builder, 0),
                    [](const Pointer& word) { return word.Load(); });
}

void StoreUint32ToSharedMemory(Context& ctx, Value value, Value address, Value replace_mask) {
  Value keep_mask;
  if (replace_mask.exists()) {
    keep_mask = ~replace_mask;
    // The OR below would set any bit left outside the mask.
    value = value & replace_mask;
  }
  AccessWord(ctx, address, Value(), [&](const Pointer& word) {
    if (keep_mask.exists()) {
      // The AND clears the replaced bits and the OR fills them. With mask 0xFF and value 0x11,
      // 0xAABBCCDD becomes 0xAABBCC00 and then 0xAABBCC11.
      const spv::Id pointer = word.Address();
      ApplyAtomic(spv::OpAtomicAnd, pointer, keep_mask);
      ApplyAtomic(spv::OpAtomicOr, pointer, value);
    } else {
      word.Store(value);
    }
    return Value();
  });
}

}  // namespace qor::graphics::spirv
