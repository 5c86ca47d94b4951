/*
 * Emits SPIR-V through glslang's builder, adding typed access chains, contraction-free arithmetic,
 * and if and switch constructs. A selection remembers its header block, lets the caller fill the
 * branches, and returns to the header at the end to write the merge instruction and the branch,
 * when the targets are known. Its merge block gets an id at construction, so branches can target
 * it early, but enters the function only when the selection closes. The phi parents are the blocks
 * that really reach the merge, which nested selections can make different from the blocks where
 * the branches began.
 */
#include "qor/graphics/spirv/builder.h"

namespace qor::graphics {

SpirvBuilder::~SpirvBuilder() = default;

spv::Id SpirvBuilder::getGlslStd450() {
  if (glsl_std_450_ == spv::NoResult) glsl_std_450_ = import("GLSL.std.450");
  return glsl_std_450_;
}

spv::Id SpirvBuilder::makeDistinctArrayType(spv::Id element, uint32_t length, uint32_t stride) {
  // The base builder uses its stride argument only to skip the search for an existing type.
  const spv::Id type = makeArrayType(element, makeUintConstant(length), 1);
  if (stride != 0) addDecoration(type, spv::DecorationArrayStride, static_cast<int>(stride));
  return type;
}

// Walks the pointee type along the indices to find the result type. A struct index must be a
// constant because it picks the member's type; elsewhere the elements share one type, so member 0
// stands for any index and the index may be dynamic.
spv::Id SpirvBuilder::createAccessChain(spv::StorageClass storage_class, spv::Id base,
                                        const std::vector<spv::Id>& indices) {
  spv::Id type = getDerefTypeId(base);
  std::vector<spv::Id> operands{base};
  for (const spv::Id index : indices) {
    const int member = isStructType(type) ? static_cast<int>(getConstantScalar(index)) : 0;
    type = getContainedTypeId(type, member);
    operands.push_back(index);
  }
  return createOp(spv::OpAccessChain, makePointer(storage_class, type), operands);
}

spv::Id SpirvBuilder::createQuadOp(spv::Op op, spv::Id type, spv::Id a, spv::Id b, spv::Id c,
                                   spv::Id d) {
  const std::vector<spv::Id> operands{a, b, c, d};
  // While the builder is generating specialization constants, the operation must become an
  // OpSpecConstantOp instead of an instruction in the current block.
  if (generatingOpCodeForSpecConst) return createSpecConstantOp(op, type, operands, {});
  return createOp(op, type, operands);
}

spv::Id SpirvBuilder::createNoContractionUnaryOp(spv::Op op, spv::Id type, spv::Id operand) {
  const spv::Id result = createUnaryOp(op, type, operand);
  // Forbids the driver to merge this operation with others, such as a multiply and an add into one
  // fused operation, which would round differently.
  addDecoration(result, spv::DecorationNoContraction);
  return result;
}

spv::Id SpirvBuilder::createNoContractionBinOp(spv::Op op, spv::Id type, spv::Id a, spv::Id b) {
  const spv::Id result = createBinOp(op, type, a, b);
  addDecoration(result, spv::DecorationNoContraction);
  return result;
}

spv::Id SpirvBuilder::createUnaryBuiltinCall(spv::Id result_type, spv::Id instruction_set,
                                             int entry_point, spv::Id operand) {
  return createBuiltinCall(result_type, instruction_set, entry_point, {operand});
}

spv::Id SpirvBuilder::createBinBuiltinCall(spv::Id result_type, spv::Id instruction_set,
                                           int entry_point, spv::Id operand1, spv::Id operand2) {
  return createBuiltinCall(result_type, instruction_set, entry_point, {operand1, operand2});
}

spv::Id SpirvBuilder::createTriBuiltinCall(spv::Id result_type, spv::Id instruction_set,
                                           int entry_point, spv::Id operand1, spv::Id operand2,
                                           spv::Id operand3) {
  return createBuiltinCall(result_type, instruction_set, entry_point,
                           {operand1, operand2, operand3});
}

std::unique_ptr<spv::Block> SpirvBuilder::makeDetachedBlock() {
  return std::make_unique<spv::Block>(getUniqueId(), getBuildPoint()->getParent());
}

void SpirvBuilder::beginBlock(std::unique_ptr<spv::Block> block) {
  // The raw pointer becomes the build point before release() hands ownership to the function.
  setBuildPoint(block.get());
  getBuildPoint()->getParent().addBlock(block.release());
}

SpirvBuilder::IfBuilder::IfBuilder(spv::Id condition, uint32_t control, SpirvBuilder& builder,
                                   uint32_t then_weight, uint32_t else_weight)
    : builder_(builder),
      condition_(condition),
      control_(control),
      then_weight_(then_weight),
      else_weight_(else_weight),
      header_block_(builder.getBuildPoint()),
      then_block_(&builder.makeNewBlock()),
      merge_block_(builder.makeDetachedBlock()),
      then_phi_parent_(header_block_->getId()),
      else_phi_parent_(header_block_->getId()) {
  // Both phi parents still name the header here. Without an else, the false edge runs from the
  // header straight to the merge, so else_phi_parent_ is already right.
  builder_.setBuildPoint(then_block_);
}

void SpirvBuilder::IfBuilder::leaveBranch(spv::Id& phi_parent) {
  // A branch that has already ended, for example in a kill or a break, never reaches the merge, so
  // it gets no second terminator and its phi parent stays unchanged.
  if (builder_.isBuildPointTerminated()) return;
  // Taken from the build point, not from the block that opened the branch: after a nested if, this
  // is the nested merge block.
  phi_parent = builder_.getBuildPoint()->getId();
  builder_.createBranch(merge_block_.get());
}

void SpirvBuilder::IfBuilder::makeBeginElse(bool branch_to_merge) {
  if (branch_to_merge) leaveBranch(then_phi_parent_);
  else_block_ = &builder_.makeNewBlock();
  builder_.setBuildPoint(else_block_);
}

void SpirvBuilder::IfBuilder::makeEndIf(bool branch_to_merge) {
  if (branch_to_merge) leaveBranch(else_block_ ? else_phi_parent_ : then_phi_parent_);

  // SPIR-V wants the merge instruction directly before the header's branch, so both are written
  // together here, after the bodies. Code in the branches must therefore leave the header
  // unterminated.
  builder_.setBuildPoint(header_block_);
  builder_.createSelectionMerge(merge_block_.get(), control_);
  spv::Block* const false_target = else_block_ ? else_block_ : merge_block_.get();
  auto branch = std::make_unique<spv::Instruction>(spv::OpBranchConditional);
  branch->addIdOperand(condition_);
  branch->addIdOperand(then_block_->getId());
  branch->addIdOperand(false_target->getId());
  // Weights are emitted as a pair, and SPIR-V does not allow both to be zero, so 0 and 0 means no
  // hint. Weights 2 and 1 favour the then block.
  if (then_weight_ != 0 || else_weight_ != 0) {
    branch->addImmediateOperand(then_weight_);
    branch->addImmediateOperand(else_weight_);
  }
  header_block_->addInstruction(std::move(branch));
  // A branch instruction assembled by hand does not register its edges, unlike createBranch.
  then_block_->addPredecessor(header_block_);
  false_target->addPredecessor(header_block_);

  builder_.beginBlock(std::move(merge_block_));
}

// Emits at the current build point, so call it before anything else goes into the merge block, as
// phis must come first.
spv::Id SpirvBuilder::IfBuilder::createMergePhi(spv::Id then_value, spv::Id else_value) const {
  return builder_.createQuadOp(spv::OpPhi, builder_.getTypeId(then_value), then_value,
                               then_phi_parent_, else_value, else_phi_parent_);
}

SpirvBuilder::SwitchBuilder::SwitchBuilder(spv::Id selector, uint32_t control,
                                           SpirvBuilder& builder)
    : builder_(builder),
      selector_(selector),
      control_(control),
      header_block_(builder.getBuildPoint()),
      merge_block_(builder.makeDetachedBlock()),
      default_phi_parent_(header_block_->getId()) {}

spv::Block* SpirvBuilder::SwitchBuilder::makeSegmentBlock() {
  spv::Block* const block = &builder_.makeNewBlock();
  // The edge from the header is registered now, although the OpSwitch that makes it is written
  // only in makeEndSwitch.
  block->addPredecessor(header_block_);
  return block;
}

void SpirvBuilder::SwitchBuilder::makeBeginDefault() {
  endSegment();
  default_block_ = makeSegmentBlock();
  builder_.setBuildPoint(default_block_);
  current_branch_ = Branch::kDefault;
}

void SpirvBuilder::SwitchBuilder::makeBeginCase(uint32_t literal) {
  endSegment();
  makeFallThroughCase(literal);
}

void SpirvBuilder::SwitchBuilder::makeFallThroughCase(uint32_t literal) {
  spv::Block* const block = makeSegmentBlock();
  // After makeBeginCase no segment is open, so no branch is added. Called directly, this links the
  // still open segment to the new block.
  if (current_branch_ != Branch::kNone && !builder_.isBuildPointTerminated()) {
    builder_.createBranch(block);
  }
  cases_.emplace_back(literal, block->getId());
  builder_.setBuildPoint(block);
  current_branch_ = Branch::kCase;
}

void SpirvBuilder::SwitchBuilder::addCurrentCaseLiteral(uint32_t literal) {
  // Reuses the label of the latest case: literals 3 and 5 on one body become the pairs (3, L) and
  // (5, L). A case must have been begun before.
  const spv::Id label = cases_.back().second;
  cases_.emplace_back(literal, label);
}

void SpirvBuilder::SwitchBuilder::makeBreak() { builder_.createBranch(merge_block_.get()); }

void SpirvBuilder::SwitchBuilder::endSegment() {
  if (current_branch_ == Branch::kNone) return;
  // A segment that already ended, for example through makeBreak, needs no further branch.
  if (!builder_.isBuildPointTerminated()) {
    if (current_branch_ == Branch::kDefault) {
      // Only the default's exit is kept here, and it must be read before the branch while the
      // build point is still in the segment.
      default_phi_parent_ = builder_.getBuildPoint()->getId();
    }
    makeBreak();
  }
  current_branch_ = Branch::kNone;
}

void SpirvBuilder::SwitchBuilder::makeEndSwitch() {
  endSegment();

  builder_.setBuildPoint(header_block_);
  builder_.createSelectionMerge(merge_block_.get(), control_);
  // Without a default, unmatched selectors jump from the header directly to the merge, which makes
  // the header a predecessor and leaves it as the default's phi parent.
  if (!default_block_) merge_block_->addPredecessor(header_block_);
  auto branch = std::make_unique<spv::Instruction>(spv::OpSwitch);
  branch->addIdOperand(selector_);
  branch->addIdOperand(default_block_ ? default_block_->getId() : merge_block_->getId());
  for (const auto& [literal, label] : cases_) {
    // Each literal takes one operand word, which is why the selector has to be 32 bits wide.
    branch->addImmediateOperand(literal);
    branch->addIdOperand(label);
  }
  header_block_->addInstruction(std::move(branch));

  builder_.beginBlock(std::move(merge_block_));
  current_branch_ = Branch::kEnd;
}

}  // namespace qor::graphics
