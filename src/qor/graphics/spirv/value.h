#pragma once

// Shader arithmetic written as C++ expressions. A Value is a SPIR-V result that knows its builder;
// every operator and function here emits into the builder's current block and picks the opcode from
// the operand types:
//
//   const Value word = ExtractBits(packed, 8, 6);
//   const Value scaled = Select(word != 0, ToFloat(word) * 0.25f, 1.0f);
//
// A C++ number or enumerator takes the type of the Value beside it, and a scalar is replicated to
// the width of a vector beside it. Float arithmetic is always NoContraction. Float comparisons are
// ordered, except != which is true for NaN. && and || evaluate both sides.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <type_traits>

#include "qor/graphics/spirv/builder.h"

namespace qor::graphics::spirv {

// Component type; numbers are 32 bits wide.
enum class Kind : uint8_t { kBool, kInt, kUint, kFloat };

// A scalar type, or a vector type when `width` is 2 to 4.
spv::Id MakeType(SpirvBuilder& builder, Kind kind, uint32_t width = 1);

class Value {
 public:
  // No value.
  Value() = default;
  Value(SpirvBuilder& builder, spv::Id id) : builder_(&builder), id_(id) {}

  bool exists() const { return id_ != spv::NoResult; }
  // Whether both are the same result, known without running the shader.
  bool SameAs(Value other) const { return id_ == other.id_; }

  SpirvBuilder& builder() const { return *builder_; }
  spv::Id id() const { return id_; }
  spv::Id type() const { return builder_->getTypeId(id_); }
  Kind kind() const;
  uint32_t width() const;

  // One component; of a scalar, the scalar.
  Value operator[](uint32_t component) const;
  // The listed components, in that order. Emits nothing when that changes nothing.
  Value Swizzle(std::span<const uint32_t> components) const;
  Value Swizzle(std::initializer_list<uint32_t> components) const {
    return Swizzle(std::span(components.begin(), components.size()));
  }

 private:
  SpirvBuilder* builder_ = nullptr;
  spv::Id id_ = spv::NoResult;
};

// An argument that is a Value or a C++ literal.
class Term {
 public:
  // NOLINTBEGIN(google-explicit-constructor): converting is this type's whole purpose.
  Term(Value value) : value_(value) {}
  Term(bool literal) : literal_(literal), literal_kind_(Kind::kBool) {}
  Term(int32_t literal) : literal_(literal), literal_kind_(Kind::kInt) {}
  Term(uint32_t literal) : literal_(literal), literal_kind_(Kind::kUint) {}
  Term(float literal) : literal_(literal), literal_kind_(Kind::kFloat) {}
  template <typename Enum>
  requires std::is_enum_v<Enum> Term(Enum literal) : Term(static_cast<uint32_t>(literal)) {}
  // NOLINTEND(google-explicit-constructor)

  bool is_literal() const { return !value_.exists(); }
  Value value() const { return value_; }
  Kind kind() const { return is_literal() ? literal_kind_ : value_.kind(); }
  uint32_t width() const { return is_literal() ? 1 : value_.width(); }

  // A literal becomes a constant of `kind`; a Value keeps its own. Scalars grow to `width`.
  Value Resolve(SpirvBuilder& builder, Kind kind, uint32_t width) const;

 private:
  Value value_;
  double literal_ = 0.0;
  Kind literal_kind_ = Kind::kUint;
};

// A variable, or a place inside one. Indexing emits nothing; a load or a store emits a single
// access chain from the variable.
class Pointer {
 public:
  // No variable.
  Pointer() = default;
  Pointer(SpirvBuilder& builder, spv::Id variable);

  bool exists() const { return variable_ != spv::NoResult; }
  spv::Id variable() const { return variable_; }
  spv::Id pointee_type() const { return pointee_type_; }

  // A member (by literal), an element or a component.
  Pointer operator[](Term index) const;

  Value Load() const;
  void Store(Term value) const;
  // The pointer as an id, for atomics and the like.
  spv::Id Address() const;

 private:
  static constexpr size_t kMaxDepth = 4;

  SpirvBuilder* builder_ = nullptr;
  spv::Id variable_ = spv::NoResult;
  spv::Id pointee_type_ = spv::NoType;
  std::array<spv::Id, kMaxDepth> indices_{};
  size_t depth_ = 0;
};

// A variable of the current function. An initial value must be a constant.
Pointer MakeLocal(Value initial_value, const char* name);
Pointer MakeLocal(SpirvBuilder& builder, spv::Id type, const char* name);

// Constants, replicated to `width` components.
Value Bool(SpirvBuilder& builder, bool value, uint32_t width = 1);
Value Int(SpirvBuilder& builder, int32_t value, uint32_t width = 1);
Value Uint(SpirvBuilder& builder, uint32_t value, uint32_t width = 1);
Value Float(SpirvBuilder& builder, float value, uint32_t width = 1);

// The scalars and vectors joined into one vector; a single part is returned as it is. Constant
// scalars give a constant. Without a builder argument, at least one part must be a Value.
Value Vector(SpirvBuilder& builder, std::span<const Term> parts);
Value Vector(SpirvBuilder& builder, std::initializer_list<Term> parts);
Value Vector(std::initializer_list<Term> parts);
Value Vector(std::span<const Value> parts);
// A scalar in every component, as a constant when the scalar is one. Vectors pass unchanged.
Value Splat(Value scalar, uint32_t width);
// Components of two vectors, those of `second` numbered after those of `first`.
Value Shuffle(Value first, Value second, std::span<const uint32_t> components);
// `vector` with one component replaced.
Value Insert(Value vector, uint32_t component, Term scalar);

Value operator+(Term a, Term b);
Value operator-(Term a, Term b);
Value operator*(Term a, Term b);
Value operator/(Term a, Term b);
Value operator%(Term a, Term b);
Value operator-(Value a);
Value operator&(Term a, Term b);
Value operator|(Term a, Term b);
Value operator^(Term a, Term b);
Value operator~(Value a);
Value operator<<(Term a, Term b);
// Arithmetic for signed values, logical for unsigned ones.
Value operator>>(Term a, Term b);
Value operator==(Term a, Term b);
Value operator!=(Term a, Term b);
Value operator<(Term a, Term b);
Value operator<=(Term a, Term b);
Value operator>(Term a, Term b);
Value operator>=(Term a, Term b);
Value operator&&(Term a, Term b);
Value operator||(Term a, Term b);
Value operator!(Value a);

// A comparison by opcode, for table-driven callers.
Value Compare(spv::Op op, Term a, Term b);
// Two literals take the type they have in C++.
Value Select(Value condition, Term if_true, Term if_false);
Value Any(Value conditions);
Value All(Value conditions);
Value IsNan(Value a);

// Whether any bit of `mask` is set.
Value HasBits(Value a, Term mask);
// Sign-extends signed values.
Value ExtractBits(Value a, Term offset, Term count);
Value InsertBits(Value base, Term insert, Term offset, Term count);
Value ReverseBits(Value a);

// Reinterpretations of the bits.
Value AsInt(Value a);
Value AsUint(Value a);
Value AsFloat(Value a);
// Numeric conversions; floats are truncated.
Value ToInt(Value a);
Value ToUint(Value a);
Value ToFloat(Value a);

// A GLSL.std.450 instruction whose operands and result all have one type.
Value Glsl(GLSLstd450 instruction, std::initializer_list<Term> arguments);
// With floats these are the F forms, whose result for NaN is undefined.
Value Min(Term a, Term b);
Value Max(Term a, Term b);
Value Clamp(Value a, Term low, Term high);
// The N forms take the operand that is a number, so NClamp turns NaN into `low`.
inline Value NMin(Term a, Term b) { return Glsl(GLSLstd450NMin, {a, b}); }
inline Value NMax(Term a, Term b) { return Glsl(GLSLstd450NMax, {a, b}); }
inline Value NClamp(Value a, Term low, Term high) { return Glsl(GLSLstd450NClamp, {a, low, high}); }
inline Value Saturate(Value a) { return NClamp(a, 0.0f, 1.0f); }
inline Value FlushNan(Value a) { return Select(IsNan(a), 0.0f, a); }
inline Value Abs(Value a) { return Glsl(GLSLstd450FAbs, {a}); }
inline Value Floor(Value a) { return Glsl(GLSLstd450Floor, {a}); }
inline Value Fract(Value a) { return Glsl(GLSLstd450Fract, {a}); }
inline Value Trunc(Value a) { return Glsl(GLSLstd450Trunc, {a}); }
inline Value RoundEven(Value a) { return Glsl(GLSLstd450RoundEven, {a}); }
// Rounds halves away from zero.
inline Value RoundToInt(Value a) { return ToInt(a + Select(a < 0.0f, -0.5f, 0.5f)); }
// Rounds halves up; for values that are not negative.
inline Value RoundToUint(Value a) { return ToUint(a + 0.5f); }
Value Dot(Value a, Value b);
Value PackHalf2x16(Value pair);
Value UnpackHalf2x16(Value word);
// One of the coarse or fine derivative opcodes; adds the capability they need.
Value Derivative(spv::Op op, Value a);

}  // namespace qor::graphics::spirv
