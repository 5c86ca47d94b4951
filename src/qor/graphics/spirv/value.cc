/*
 * Lets shader code be written as C++ expressions that emit SPIR-V instructions as they are
 * evaluated. A Term is either a Value, which names a result already in the module, or a literal
 * that has no type yet. An operation first finds the shape its terms have in common, then resolves
 * each term to that shape, which turns literals into constants and widens scalars, and then emits
 * the instruction through the builder held by the Values. Pointers gather indices and emit an
 * access chain only on a load or store. Since emission follows evaluation, the order of the C++
 * calls is the order of the instructions.
 */
#include "qor/graphics/spirv/value.h"

#include <algorithm>
#include <cassert>
#include <vector>

namespace qor::graphics::spirv {
namespace {

// Looks at the scalar type beneath a vector. Whatever is neither float nor integer counts as bool,
// so the type has to be a scalar or vector of one of the four kinds.
Kind KindOfType(const SpirvBuilder& builder, spv::Id type) {
  const spv::Id scalar = builder.getScalarTypeId(type);
  if (builder.isFloatType(scalar)) return Kind::kFloat;
  if (builder.isUintType(scalar)) return Kind::kUint;
  return builder.isIntType(scalar) ? Kind::kInt : Kind::kBool;
}

// The type that the operands of one instruction have in common.
struct Shape {
  // Stays null when all the terms are literals, so whoever dereferences it needs at least one
  // Value among them.
  SpirvBuilder* builder = nullptr;
  Kind kind = Kind::kUint;
  uint32_t width = 1;

  spv::Id Type() const { return MakeType(*builder, kind, width); }
  spv::Id Resolve(const Term& term) const { return term.Resolve(*builder, kind, width).id(); }
};

// The first Value gives the kind, or without one the first literal.
Shape CommonShape(std::span<const Term> terms) {
  Shape shape{.kind = terms.front().kind()};
  for (const Term& term : terms) {
    // Literals neither widen the shape nor override a Value's kind: for 2 and a float3 the shape
    // is float of width 3, and the 2 becomes three copies of 2.0.
    if (term.is_literal()) continue;
    // Only the first Value sets the kind. Later ones are not converted to it, so the Values of one
    // operation must already agree in kind.
    if (!shape.builder) {
      shape.builder = &term.value().builder();
      shape.kind = term.kind();
    }
    shape.width = std::max(shape.width, term.width());
  }
  return shape;
}

Shape CommonShape(const Term& a, const Term& b) { return CommonShape(std::array{a, b}); }

// The opcodes of one operation for each kind.
struct Opcodes {
  // OpNop marks a kind that the operation does not support, which For catches with its assertion.
  spv::Op for_bool = spv::OpNop;
  spv::Op for_int = spv::OpNop;
  spv::Op for_uint = spv::OpNop;
  spv::Op for_float = spv::OpNop;

  // The kind is used as an index, so the array must list the opcodes in the numeric order of the
  // Kind enumerators.
  spv::Op For(Kind kind) const {
    const spv::Op op = std::array{for_bool, for_int, for_uint, for_float}[static_cast<int>(kind)];
    assert(op != spv::OpNop);
    return op;
  }
};

constexpr Opcodes Numeric(spv::Op for_int, spv::Op for_uint, spv::Op for_float) {
  return {spv::OpNop, for_int, for_uint, for_float};
}

// One opcode serves both signednesses, because these operations treat the operands as plain bit
// patterns.
constexpr Opcodes Integer(spv::Op op) { return Numeric(op, op, spv::OpNop); }

// The result has the same type as the operands, so comparisons go through Compare instead.
Value Binary(const Opcodes& opcodes, const Term& a, const Term& b) {
  const Shape shape = CommonShape(a, b);
  SpirvBuilder& builder = *shape.builder;
  const spv::Id type = shape.Type();
  // Separate statements fix the order in which the operands are emitted. As arguments of one call
  // they could be evaluated in either order, and the module would vary with the compiler.
  const spv::Id first = shape.Resolve(a);
  const spv::Id second = shape.Resolve(b);
  const spv::Op op = opcodes.For(shape.kind);
  // Float results forbid contraction, so a driver may not fuse a multiply and an add into one
  // operation that rounds once instead of twice.
  return {builder, shape.kind == Kind::kFloat
                       ? builder.createNoContractionBinOp(op, type, first, second)
                       : builder.createBinOp(op, type, first, second)};
}

Value Comparison(const Opcodes& opcodes, const Term& a, const Term& b) {
  return Compare(opcodes.For(CommonShape(a, b).kind), a, b);
}

// Keeps the width and changes only the kind, which suits conversions as well as tests that give
// bool.
Value Unary(spv::Op op, Kind result_kind, Value a) {
  SpirvBuilder& builder = a.builder();
  return {builder, builder.createUnaryOp(op, MakeType(builder, result_kind, a.width()), a.id())};
}

// OpAny and OpAll accept only vectors, so a scalar condition is its own result.
Value Reduce(spv::Op op, Value conditions) {
  if (conditions.width() == 1) return conditions;
  SpirvBuilder& builder = conditions.builder();
  return {builder, builder.createUnaryOp(op, builder.makeBoolType(), conditions.id())};
}

Value Bitcast(Kind kind, Value a) { return a.kind() == kind ? a : Unary(spv::OpBitcast, kind, a); }

GLSLstd450 GlslFor(Kind kind, GLSLstd450 for_int, GLSLstd450 for_uint, GLSLstd450 for_float) {
  if (kind == Kind::kFloat) return for_float;
  return kind == Kind::kInt ? for_int : for_uint;
}

// A double holds any 32-bit integer exactly, so integer literals arrive here without rounding.
Value MakeConstant(SpirvBuilder& builder, Kind kind, double literal) {
  if (kind == Kind::kFloat)
    return {builder, builder.makeFloatConstant(static_cast<float>(literal))};
  if (kind == Kind::kBool) return {builder, builder.makeBoolConstant(literal != 0.0)};
  // Going through 64 bits covers both the signed and unsigned range. A literal -1 for a uint
  // becomes 0xFFFFFFFF, whereas casting a negative double straight to uint32_t is undefined.
  // Fractions are cut off, so 2.5 gives 2.
  const auto integer = static_cast<int64_t>(literal);
  return {builder, kind == Kind::kInt ? builder.makeIntConstant(static_cast<int32_t>(integer))
                                      : builder.makeUintConstant(static_cast<uint32_t>(integer))};
}

// Constant scalars give a constant vector, which is a specialization constant if any of them is.
Value Construct(SpirvBuilder& builder, Kind kind, uint32_t width,
                const std::vector<spv::Id>& parts) {
  // A lone part already is the result, since a composite of one scalar does not exist in SPIR-V.
  if (parts.size() == 1) return {builder, parts.front()};
  const spv::Id type = MakeType(builder, kind, width);
  const auto is_constant = [&](spv::Id part) { return builder.isConstant(part); };
  const auto is_specialized = [&](spv::Id part) { return builder.isSpecConstant(part); };
  // As many parts as components means that each part is a scalar. A float2 with two literals is
  // three parts for width 4, so it takes the instruction below even if all are constant.
  if (parts.size() == width && std::ranges::all_of(parts, is_constant)) {
    return {builder,
            builder.makeCompositeConstant(type, parts, std::ranges::any_of(parts, is_specialized))};
  }
  return {builder, builder.createCompositeConstruct(type, parts)};
}

// SPIR-V wants one scalar offset or count for all components, so the term is not widened to the
// width of the base.
spv::Id BitPosition(SpirvBuilder& builder, const Term& term) {
  return term.Resolve(builder, Kind::kUint, 1).id();
}

}  // namespace

spv::Id MakeType(SpirvBuilder& builder, Kind kind, uint32_t width) {
  const spv::Id scalar = kind == Kind::kFloat  ? builder.makeFloatType(32)
                         : kind == Kind::kBool ? builder.makeBoolType()
                                               : builder.makeIntegerType(32, kind == Kind::kInt);
  // SPIR-V vectors have at least two components, so width 1 has to be the bare scalar type.
  return width == 1 ? scalar : builder.makeVectorType(scalar, static_cast<int>(width));
}

Kind Value::kind() const { return KindOfType(*builder_, type()); }

uint32_t Value::width() const { return static_cast<uint32_t>(builder_->getNumComponents(id_)); }

// A scalar gives itself for any component, so code for several widths needs no special case.
Value Value::operator[](uint32_t component) const {
  if (width() == 1) return *this;
  return {*builder_,
          builder_->createCompositeExtract(id_, builder_->getScalarTypeId(type()), component)};
}

// Emits as little as it can: one component is an extract, a scalar source is splatted, and an
// identity returns the value itself. On a float4, {0, 1, 2, 3} is an identity, but {0, 1} is a
// shuffle because the width changes. The list must not be empty.
Value Value::Swizzle(std::span<const uint32_t> components) const {
  const auto count = static_cast<uint32_t>(components.size());
  if (count == 1) return (*this)[components.front()];
  if (width() == 1) return Splat(*this, count);
  bool is_identity = count == width();
  for (uint32_t i = 0; i < count; ++i) is_identity &= components[i] == i;
  return is_identity ? *this : Shuffle(*this, *this, components);
}

// The kind applies to literals only. A Value keeps its own, and is widened only if it is a scalar.
Value Term::Resolve(SpirvBuilder& builder, Kind kind, uint32_t width) const {
  return Splat(is_literal() ? MakeConstant(builder, kind, literal_) : value_, width);
}

Pointer::Pointer(SpirvBuilder& builder, spv::Id variable)
    : builder_(&builder), variable_(variable), pointee_type_(builder.getDerefTypeId(variable)) {}

// Returns a copy with one more index, so the same base can be indexed again for other members. No
// instruction for the access is emitted yet.
Pointer Pointer::operator[](Term index) const {
  assert(depth_ < kMaxDepth);
  const spv::Id index_id = index.Resolve(*builder_, Kind::kInt, 1).id();
  // Struct members can differ in type, so the index must be a constant and picks the type: index 2
  // gives that of member 2. Arrays and vectors have one element type, found at 0, and may take a
  // computed index.
  const uint32_t member =
      builder_->isStructType(pointee_type_) ? builder_->getConstantScalar(index_id) : 0;
  Pointer inner = *this;
  inner.indices_[inner.depth_++] = index_id;
  inner.pointee_type_ = builder_->getContainedTypeId(pointee_type_, static_cast<int>(member));
  return inner;
}

// Emits a new access chain for each access, so the address stands in the block that uses it and
// need not dominate any other.
spv::Id Pointer::Address() const {
  if (depth_ == 0) return variable_;
  return builder_->createAccessChain(builder_->getStorageClass(variable_), variable_,
                                     {indices_.begin(), indices_.begin() + depth_});
}

Value Pointer::Load() const {
  return {*builder_, builder_->createLoad(Address(), spv::NoPrecision)};
}

// Fits the value to the target: storing the literal 0 into a float4 writes four 0.0 components. A
// Value must already have the kind of the target.
void Pointer::Store(Term value) const {
  const auto width = static_cast<uint32_t>(builder_->getNumTypeComponents(pointee_type_));
  const Value stored = value.Resolve(*builder_, KindOfType(*builder_, pointee_type_), width);
  builder_->createStore(stored.id(), Address());
}

// The value becomes the variable's initializer, which SPIR-V restricts to constants and
// module-scope variables. It applies once on entry to the function, not on each pass through a
// loop; a computed value needs the other overload and a Store.
Pointer MakeLocal(Value initial_value, const char* name) {
  SpirvBuilder& builder = initial_value.builder();
  return {builder, builder.createVariable(spv::NoPrecision, spv::StorageClassFunction,
                                          initial_value.type(), name, initial_value.id())};
}

// The contents are undefined until the first Store.
Pointer MakeLocal(SpirvBuilder& builder, spv::Id type, const char* name) {
  return {builder, builder.createVariable(spv::NoPrecision, spv::StorageClassFunction, type, name)};
}

Value Bool(SpirvBuilder& builder, bool value, uint32_t width) {
  return Term(value).Resolve(builder, Kind::kBool, width);
}

Value Int(SpirvBuilder& builder, int32_t value, uint32_t width) {
  return Term(value).Resolve(builder, Kind::kInt, width);
}

Value Uint(SpirvBuilder& builder, uint32_t value, uint32_t width) {
  return Term(value).Resolve(builder, Kind::kUint, width);
}

Value Float(SpirvBuilder& builder, float value, uint32_t width) {
  return Term(value).Resolve(builder, Kind::kFloat, width);
}

// Parts may be vectors, which are joined end to end. The builder is passed in, so the parts may
// all be literals.
Value Vector(SpirvBuilder& builder, std::span<const Term> parts) {
  const Kind kind = CommonShape(parts).kind;
  std::vector<spv::Id> ids;
  ids.reserve(parts.size());
  uint32_t width = 0;
  for (const Term& part : parts) {
    // Width 1 leaves vectors whole and makes each literal a single component. For a float2, 0 and
    // 1 the widths add up to 4.
    ids.push_back(part.Resolve(builder, kind, 1).id());
    width += part.width();
  }
  return Construct(builder, kind, width, ids);
}

Value Vector(SpirvBuilder& builder, std::initializer_list<Term> parts) {
  return Vector(builder, std::span(parts));
}

// Takes the builder from the first Value, so at least one part must not be a literal.
Value Vector(std::initializer_list<Term> parts) {
  return Vector(*CommonShape(parts).builder, parts);
}

Value Vector(std::span<const Value> parts) {
  return Vector(parts.front().builder(), std::vector<Term>(parts.begin(), parts.end()));
}

Value Splat(Value scalar, uint32_t width) {
  // A vector comes back unchanged whatever width is asked for, so it must already have the width
  // the caller needs.
  if (width == 1 || scalar.width() != 1) return scalar;
  return Construct(scalar.builder(), scalar.kind(), width,
                   std::vector<spv::Id>(width, scalar.id()));
}

// Components count through both vectors in turn. With two float4 operands, 0 to 3 pick from the
// first and 4 to 7 from the second, so {0, 5} gives the first's x and the second's y.
Value Shuffle(Value first, Value second, std::span<const uint32_t> components) {
  SpirvBuilder& builder = first.builder();
  std::vector<spv::IdImmediate> operands{{true, first.id()}, {true, second.id()}};
  for (const uint32_t component : components) operands.emplace_back(false, component);
  const spv::Id type = MakeType(builder, first.kind(), static_cast<uint32_t>(components.size()));
  return {builder, builder.createOp(spv::OpVectorShuffle, type, operands)};
}

// Yields a new value and leaves the given vector as it was. A scalar is replaced whole, whatever
// the component.
Value Insert(Value vector, uint32_t component, Term scalar) {
  SpirvBuilder& builder = vector.builder();
  const Value inserted = scalar.Resolve(builder, vector.kind(), 1);
  if (vector.width() == 1) return inserted;
  return {builder,
          builder.createCompositeInsert(inserted.id(), vector.id(), vector.type(), component)};
}

// Two's complement addition is the same for signed and unsigned, so both use OpIAdd. The same
// holds for subtraction and multiplication.
Value operator+(Term a, Term b) {
  return Binary(Numeric(spv::OpIAdd, spv::OpIAdd, spv::OpFAdd), a, b);
}

Value operator-(Term a, Term b) {
  return Binary(Numeric(spv::OpISub, spv::OpISub, spv::OpFSub), a, b);
}

Value operator*(Term a, Term b) {
  // A float vector times a scalar needs no splat. With the scalar on the left, Binary widens it
  // and gets the same product.
  if (a.kind() == Kind::kFloat && a.width() > 1 && b.width() == 1) {
    SpirvBuilder& builder = a.value().builder();
    const Value scalar = b.Resolve(builder, Kind::kFloat, 1);
    return {builder, builder.createNoContractionBinOp(spv::OpVectorTimesScalar, a.value().type(),
                                                      a.value().id(), scalar.id())};
  }
  return Binary(Numeric(spv::OpIMul, spv::OpIMul, spv::OpFMul), a, b);
}

// Integer division by zero is undefined in SPIR-V, so the divisor must be known to be non-zero.
Value operator/(Term a, Term b) {
  return Binary(Numeric(spv::OpSDiv, spv::OpUDiv, spv::OpFDiv), a, b);
}

// The signed and float forms take the sign of the divisor, unlike C++: -0.25 % 1.0 is 0.75, not
// -0.25.
Value operator%(Term a, Term b) {
  return Binary(Numeric(spv::OpSMod, spv::OpUMod, spv::OpFMod), a, b);
}

Value operator-(Value a) {
  if (a.kind() != Kind::kFloat) return Unary(spv::OpSNegate, a.kind(), a);
  return {a.builder(), a.builder().createNoContractionUnaryOp(spv::OpFNegate, a.type(), a.id())};
}

Value operator&(Term a, Term b) { return Binary(Integer(spv::OpBitwiseAnd), a, b); }

Value operator|(Term a, Term b) { return Binary(Integer(spv::OpBitwiseOr), a, b); }

Value operator^(Term a, Term b) { return Binary(Integer(spv::OpBitwiseXor), a, b); }

Value operator~(Value a) { return Unary(spv::OpNot, a.kind(), a); }

// The shift amount must be below 32, as SPIR-V leaves larger ones undefined.
Value operator<<(Term a, Term b) { return Binary(Integer(spv::OpShiftLeftLogical), a, b); }

// The kind decides what moves in from the top: an int -8 shifted by 1 is -4, while the same bits
// as a uint, 0xFFFFFFF8, give 0x7FFFFFFC.
Value operator>>(Term a, Term b) {
  return Binary(Numeric(spv::OpShiftRightArithmetic, spv::OpShiftRightLogical, spv::OpNop), a, b);
}

Value operator==(Term a, Term b) {
  return Comparison({spv::OpLogicalEqual, spv::OpIEqual, spv::OpIEqual, spv::OpFOrdEqual}, a, b);
}

// Unordered for floats, so NaN differs from everything, itself included, and this stays the exact
// opposite of ==.
Value operator!=(Term a, Term b) {
  return Comparison(
      {spv::OpLogicalNotEqual, spv::OpINotEqual, spv::OpINotEqual, spv::OpFUnordNotEqual}, a, b);
}

// The float orderings are false if either side is NaN, so negating a < b is not the same as a >=
// b.
Value operator<(Term a, Term b) {
  return Comparison(Numeric(spv::OpSLessThan, spv::OpULessThan, spv::OpFOrdLessThan), a, b);
}

Value operator<=(Term a, Term b) {
  return Comparison(Numeric(spv::OpSLessThanEqual, spv::OpULessThanEqual, spv::OpFOrdLessThanEqual),
                    a, b);
}

Value operator>(Term a, Term b) {
  return Comparison(Numeric(spv::OpSGreaterThan, spv::OpUGreaterThan, spv::OpFOrdGreaterThan), a,
                    b);
}

Value operator>=(Term a, Term b) {
  return Comparison(
      Numeric(spv::OpSGreaterThanEqual, spv::OpUGreaterThanEqual, spv::OpFOrdGreaterThanEqual), a,
      b);
}

// Does not short-circuit: the instructions of both sides have been emitted and run whatever the
// first one gives.
Value operator&&(Term a, Term b) { return Binary({.for_bool = spv::OpLogicalAnd}, a, b); }

Value operator||(Term a, Term b) { return Binary({.for_bool = spv::OpLogicalOr}, a, b); }

Value operator!(Value a) { return Unary(spv::OpLogicalNot, Kind::kBool, a); }

// Takes the opcode directly, so a caller can ask for one that the operators do not offer, such as
// an unordered float comparison. It has to suit the kind of the operands.
Value Compare(spv::Op op, Term a, Term b) {
  const Shape shape = CommonShape(a, b);
  SpirvBuilder& builder = *shape.builder;
  const spv::Id first = shape.Resolve(a);
  const spv::Id second = shape.Resolve(b);
  return {builder,
          builder.createBinOp(op, MakeType(builder, Kind::kBool, shape.width), first, second)};
}

Value Select(Value condition, Term if_true, Term if_false) {
  SpirvBuilder& builder = condition.builder();
  Shape shape = CommonShape(if_true, if_false);
  // Both choices may be literals, which leaves the shape without a builder, so the condition
  // supplies it.
  shape.builder = &builder;
  // A bool3 condition with the literals 1 and 0 thus gives a three-component result.
  shape.width = std::max(shape.width, condition.width());
  // A scalar condition on vectors needs SPIR-V 1.4.
  const spv::Id conditions = Splat(condition, shape.width).id();
  const spv::Id first = shape.Resolve(if_true);
  const spv::Id second = shape.Resolve(if_false);
  return {builder, builder.createTriOp(spv::OpSelect, shape.Type(), conditions, first, second)};
}

Value Any(Value conditions) { return Reduce(spv::OpAny, conditions); }

Value All(Value conditions) { return Reduce(spv::OpAll, conditions); }

Value IsNan(Value a) { return Unary(spv::OpIsNan, Kind::kBool, a); }

// True where at least one bit of the mask is set, not only where all are.
Value HasBits(Value a, Term mask) { return (a & mask) != 0; }

// An int is sign-extended and a uint zero-extended: bits 4 to 7 of 0xF0 give -1 or 15. The offset
// and count together must not exceed 32.
Value ExtractBits(Value a, Term offset, Term count) {
  SpirvBuilder& builder = a.builder();
  const spv::Op op = a.kind() == Kind::kInt ? spv::OpBitFieldSExtract : spv::OpBitFieldUExtract;
  const spv::Id offset_id = BitPosition(builder, offset);
  const spv::Id count_id = BitPosition(builder, count);
  return {builder, builder.createTriOp(op, a.type(), a.id(), offset_id, count_id)};
}

// Takes the low bits of the insert, so the caller does not shift it: 3 put into 0xFF00 at offset 4
// with count 4 gives 0xFF30.
Value InsertBits(Value base, Term insert, Term offset, Term count) {
  SpirvBuilder& builder = base.builder();
  const spv::Id insert_id = insert.Resolve(builder, base.kind(), base.width()).id();
  const spv::Id offset_id = BitPosition(builder, offset);
  const spv::Id count_id = BitPosition(builder, count);
  return {builder, builder.createQuadOp(spv::OpBitFieldInsert, base.type(), base.id(), insert_id,
                                        offset_id, count_id)};
}

Value ReverseBits(Value a) { return Unary(spv::OpBitReverse, a.kind(), a); }

Value AsInt(Value a) { return Bitcast(Kind::kInt, a); }

Value AsUint(Value a) { return Bitcast(Kind::kUint, a); }

// Reinterprets the bits where ToFloat converts the number: the uint 0x3F800000 becomes 1.0 here.
Value AsFloat(Value a) { return Bitcast(Kind::kFloat, a); }

// Rounds towards zero, so -1.5 gives -1. A value outside the target's range has an undefined
// result, so clamp before converting.
Value ToInt(Value a) { return Unary(spv::OpConvertFToS, Kind::kInt, a); }

Value ToUint(Value a) { return Unary(spv::OpConvertFToU, Kind::kUint, a); }

Value ToFloat(Value a) {
  return Unary(a.kind() == Kind::kInt ? spv::OpConvertSToF : spv::OpConvertUToF, Kind::kFloat, a);
}

// Arguments and result share one shape, so this fits only instructions whose result has the type
// of their operands. The half-float packing below changes type and calls the builder itself.
Value Glsl(GLSLstd450 instruction, std::initializer_list<Term> arguments) {
  const Shape shape = CommonShape(arguments);
  SpirvBuilder& builder = *shape.builder;
  std::vector<spv::Id> ids;
  ids.reserve(arguments.size());
  for (const Term& argument : arguments) ids.push_back(shape.Resolve(argument));
  const spv::Id type = shape.Type();
  return {builder, builder.createBuiltinCall(type, builder.getGlslStd450(), instruction, ids)};
}

// If one float is NaN, GLSL.std.450 does not say which operand comes back. The same goes for Max.
Value Min(Term a, Term b) {
  const Kind kind = CommonShape(a, b).kind;
  return Glsl(GlslFor(kind, GLSLstd450SMin, GLSLstd450UMin, GLSLstd450FMin), {a, b});
}

Value Max(Term a, Term b) {
  const Kind kind = CommonShape(a, b).kind;
  return Glsl(GlslFor(kind, GLSLstd450SMax, GLSLstd450UMax, GLSLstd450FMax), {a, b});
}

// The result is undefined if low is above high.
Value Clamp(Value a, Term low, Term high) {
  return Glsl(GlslFor(a.kind(), GLSLstd450SClamp, GLSLstd450UClamp, GLSLstd450FClamp),
              {a, low, high});
}

// Needs two float vectors of equal width, since OpDot does not take scalars.
Value Dot(Value a, Value b) {
  SpirvBuilder& builder = a.builder();
  return {builder, builder.createBinOp(spv::OpDot, builder.makeFloatType(32), a.id(), b.id())};
}

// The first component goes to the low 16 bits: (1.0, 0.0) packs to 0x00003C00. UnpackHalf2x16
// reads them back in the same order.
Value PackHalf2x16(Value pair) {
  SpirvBuilder& builder = pair.builder();
  const spv::Id type = MakeType(builder, Kind::kUint);
  return {builder, builder.createUnaryBuiltinCall(type, builder.getGlslStd450(),
                                                  GLSLstd450PackHalf2x16, pair.id())};
}

Value UnpackHalf2x16(Value word) {
  SpirvBuilder& builder = word.builder();
  const spv::Id type = MakeType(builder, Kind::kFloat, 2);
  return {builder, builder.createUnaryBuiltinCall(type, builder.getGlslStd450(),
                                                  GLSLstd450UnpackHalf2x16, word.id())};
}

// The fine and coarse derivative opcodes need this capability, so it is declared only in modules
// that use them.
Value Derivative(spv::Op op, Value a) {
  a.builder().addCapability(spv::CapabilityDerivativeControl);
  return Unary(op, Kind::kFloat, a);
}

}  // namespace qor::graphics::spirv
