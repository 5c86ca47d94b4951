#pragma once

// Structured selections whose branches are lambdas. What the lambdas return (nothing, a Value, or
// an array or vector of Values) is joined by phis at the merge:
//
//   const Value word = IfElse(in_range, [&] { return memory[address].Load(); }, 0u);

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <type_traits>
#include <vector>

#include "qor/graphics/spirv/builder.h"
#include "qor/graphics/spirv/value.h"

namespace qor::graphics::spirv {

struct BranchHints {
  spv::SelectionControlMask control = spv::SelectionControlDontFlattenMask;
  uint32_t then_weight = 0;
  uint32_t else_weight = 0;
};

inline constexpr BranchHints kMayFlatten{.control = spv::SelectionControlMaskNone};
inline constexpr BranchHints kLikely{.then_weight = 2, .else_weight = 1};
inline constexpr BranchHints kUnlikely{.then_weight = 1, .else_weight = 2};

// Opens an if that outlives the calling function.
inline SpirvBuilder::IfBuilder BeginIf(Value condition, BranchHints hints = {}) {
  return {condition.id(), hints.control, condition.builder(), hints.then_weight, hints.else_weight};
}

// Collects what each path into a merge block delivers, and joins it there.
class Join {
 public:
  explicit Join(SpirvBuilder& builder) : builder_(builder) {}

  // The path that ends in the current block; ignored when that block is terminated.
  void Add(std::span<const Value> values);
  void Add(std::span<const Value> values, spv::Id block);
  // At the start of the merge block. A position that holds no value stays so.
  void Finish(std::span<Value> results) const;

  static std::span<Value> Parts(Value& value) { return {&value, 1}; }
  static std::span<Value> Parts(std::span<Value> values) { return values; }

 private:
  struct Path {
    spv::Id block;
    std::vector<Value> values;
  };

  SpirvBuilder& builder_;
  std::vector<Path> paths_;
};

template <std::invocable Then>
void If(Value condition, Then&& then, BranchHints hints = {}) {
  SpirvBuilder::IfBuilder selection = BeginIf(condition, hints);
  then();
  selection.makeEndIf();
}

template <std::invocable Then, std::invocable Else>
auto IfElse(Value condition, Then&& then, Else&& otherwise, BranchHints hints = {}) {
  SpirvBuilder::IfBuilder selection = BeginIf(condition, hints);
  if constexpr (std::is_void_v<std::invoke_result_t<Then>>) {
    then();
    selection.makeBeginElse();
    otherwise();
    selection.makeEndIf();
  } else {
    Join join(condition.builder());
    auto result = then();
    join.Add(Join::Parts(result));
    selection.makeBeginElse();
    result = otherwise();
    join.Add(Join::Parts(result));
    selection.makeEndIf();
    join.Finish(Join::Parts(result));
    return result;
  }
}

// Without an else block: `otherwise` is at hand before the branch, or is a literal.
template <std::invocable Then, typename Ready>
requires(!std::invocable<Ready>) auto IfElse(Value condition, Then&& then, Ready otherwise,
                                             BranchHints hints = {}) {
  SpirvBuilder& builder = condition.builder();
  const spv::Id header = builder.getBuildPoint()->getId();
  SpirvBuilder::IfBuilder selection = BeginIf(condition, hints);
  Join join(builder);
  auto result = then();
  join.Add(Join::Parts(result));
  if constexpr (std::is_arithmetic_v<Ready>) {
    result = Term(otherwise).Resolve(builder, result.kind(), result.width());
  } else {
    result = std::move(otherwise);
  }
  join.Add(Join::Parts(result), header);
  selection.makeEndIf();
  join.Finish(Join::Parts(result));
  return result;
}

// A number or an enumerator that selects a case.
struct CaseLabel {
  template <typename T>
  requires std::is_integral_v<T> || std::is_enum_v<T>
  constexpr CaseLabel(T label)  // NOLINT(google-explicit-constructor)
      : literal(static_cast<uint32_t>(label)) {}

  uint32_t literal;
};

// A switch that is never flattened and whose cases deliver a Result. Default or End closes it.
template <typename Result = void>
class Switch {
 public:
  explicit Switch(Value selector)
      : selection_(selector.id(), spv::SelectionControlDontFlattenMask, selector.builder()),
        join_(selector.builder()) {}

  template <std::invocable Body>
  void Case(std::span<const CaseLabel> labels, Body&& body) {
    selection_.makeBeginCase(labels.front().literal);
    for (const CaseLabel label : labels.subspan(1)) selection_.addCurrentCaseLiteral(label.literal);
    if constexpr (std::is_void_v<Result>) {
      body();
    } else {
      Result result = body();
      join_.Add(Join::Parts(result));
    }
  }

  template <std::invocable Body>
  void Case(std::initializer_list<CaseLabel> labels, Body&& body) {
    Case(std::span(labels), body);
  }

  template <std::invocable Body>
  Result Default(Body&& body) {
    selection_.makeBeginDefault();
    if constexpr (std::is_void_v<Result>) {
      body();
      selection_.makeEndSwitch();
    } else {
      Result result = body();
      join_.Add(Join::Parts(result));
      return Close(std::move(result));
    }
  }

  // Without a default block: `otherwise` is a constant, or was at hand before the switch.
  template <std::same_as<Result> Ready>
  Result End(Ready otherwise) {
    join_.Add(Join::Parts(otherwise), selection_.getDefaultPhiParent());
    return Close(std::move(otherwise));
  }

  void End() requires std::is_void_v<Result> { selection_.makeEndSwitch(); }

 private:
  template <typename Ready>
  Ready Close(Ready result) {
    selection_.makeEndSwitch();
    join_.Finish(Join::Parts(result));
    return result;
  }

  SpirvBuilder::SwitchBuilder selection_;
  Join join_;
};

}  // namespace qor::graphics::spirv
