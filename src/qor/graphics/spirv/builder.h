#pragma once

#include <glslang/SPIRV/GLSL.std.450.h>
#include <glslang/SPIRV/SpvBuilder.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace qor::graphics {

// Generator word of every module built at run time: tool 0 (unregistered), version 1.
inline constexpr uint32_t kSpirvGeneratorWord = (0u << 16) | 1u;

// glslang's builder with exact arithmetic and structured selections that know their phi parents.
// Everything is appended to the current build point. One builder makes one module, on one thread.
// Operations keep the base class's naming; value.h and branching.h are the convenient way in.
class SpirvBuilder : public spv::Builder {
 public:
  explicit SpirvBuilder(uint32_t spirv_version, uint32_t generator = kSpirvGeneratorWord,
                        spv::SpvBuildLogger* logger = nullptr)
      : spv::Builder(spirv_version, generator, logger) {}
  // Out of line, which keeps the virtual table in the one file compiled without type information.
  ~SpirvBuilder() override;

  // The module's "GLSL.std.450" import, made on first use.
  spv::Id getGlslStd450();

  bool isBuildPointTerminated() const { return getBuildPoint()->isTerminated(); }

  // An array type of its own, never shared with another of the same shape, so that a layout
  // decoration stays out of the storage classes that forbid it. A stride of 0 means no layout.
  spv::Id makeDistinctArrayType(spv::Id element, uint32_t length, uint32_t stride = 0);

  // Hides the base operation, which takes the result type from the builder's l-value state instead
  // of from its arguments.
  spv::Id createAccessChain(spv::StorageClass storage_class, spv::Id base,
                            const std::vector<spv::Id>& indices);

  spv::Id createQuadOp(spv::Op op, spv::Id type, spv::Id a, spv::Id b, spv::Id c, spv::Id d);
  spv::Id createNoContractionUnaryOp(spv::Op op, spv::Id type, spv::Id operand);
  spv::Id createNoContractionBinOp(spv::Op op, spv::Id type, spv::Id a, spv::Id b);
  spv::Id createUnaryBuiltinCall(spv::Id result_type, spv::Id instruction_set, int entry_point,
                                 spv::Id operand);
  spv::Id createBinBuiltinCall(spv::Id result_type, spv::Id instruction_set, int entry_point,
                               spv::Id operand1, spv::Id operand2);
  spv::Id createTriBuiltinCall(spv::Id result_type, spv::Id instruction_set, int entry_point,
                               spv::Id operand1, spv::Id operand2, spv::Id operand3);

  // One if or if-else. Construction moves the build point into the then block; the header's
  // instructions are emitted by makeEndIf.
  class IfBuilder {
   public:
    IfBuilder(spv::Id condition, uint32_t control, SpirvBuilder& builder, uint32_t then_weight = 0,
              uint32_t else_weight = 0);

    // Without branch_to_merge, terminating the current block is left to the caller.
    void makeBeginElse(bool branch_to_merge = true);
    void makeEndIf(bool branch_to_merge = true);
    // After makeEndIf. Without an else, else_value must be available in the header.
    spv::Id createMergePhi(spv::Id then_value, spv::Id else_value) const;

   private:
    void leaveBranch(spv::Id& phi_parent);

    SpirvBuilder& builder_;
    spv::Id condition_;
    uint32_t control_;
    uint32_t then_weight_;
    uint32_t else_weight_;
    spv::Block* header_block_;
    spv::Block* then_block_;
    spv::Block* else_block_ = nullptr;
    // Handed to the function after the blocks of both branches.
    std::unique_ptr<spv::Block> merge_block_;
    spv::Id then_phi_parent_;
    spv::Id else_phi_parent_;
  };

  // One switch on a 32-bit integer. Beginning a segment ends the previous one.
  class SwitchBuilder {
   public:
    SwitchBuilder(spv::Id selector, uint32_t control, SpirvBuilder& builder);

    void makeBeginDefault();
    void makeBeginCase(uint32_t literal);
    // Like makeBeginCase, but the open case runs on into the new one.
    void makeFallThroughCase(uint32_t literal);
    // Lets one more literal select the open case.
    void addCurrentCaseLiteral(uint32_t literal);
    // Leaves the switch from any depth of selections inside a segment.
    void makeBreak();
    void endSegment();
    void makeEndSwitch();

    // The block through which the default reaches the merge; the header when there is no default.
    spv::Id getDefaultPhiParent() const { return default_phi_parent_; }

   private:
    enum class Branch { kNone, kDefault, kCase, kEnd };

    spv::Block* makeSegmentBlock();

    SpirvBuilder& builder_;
    spv::Id selector_;
    uint32_t control_;
    spv::Block* header_block_;
    std::unique_ptr<spv::Block> merge_block_;
    spv::Block* default_block_ = nullptr;
    std::vector<std::pair<uint32_t, spv::Id>> cases_;
    spv::Id default_phi_parent_;
    Branch current_branch_ = Branch::kNone;
  };

  // A block of the current function that joins the function's block list only in beginBlock.
  std::unique_ptr<spv::Block> makeDetachedBlock();
  void beginBlock(std::unique_ptr<spv::Block> block);

 private:
  spv::Id glsl_std_450_ = spv::NoResult;
};

}  // namespace qor::graphics
