// The title's vector, VMX128 and millicode routines, run as the program runs them.

#include <gmock/gmock.h>

#include <span>

#include "guest_symbols.h"
#include "qor/base/process.h"
#include "qor/ppc/guest_memory.h"
#include "sample/maths/maths.h"
#include "tests/support/guest/guest_machine.h"

namespace {

using qor::ppc::LoadGuest;
using qor::ppc::StoreGuest;
using sample::Matrix;
using sample::Transform;

constexpr uint32_t kMatrixBytes = sizeof(Matrix);
using Floats = std::array<float, 16>;

// Passed as sixteen floats, so that each is stored as a guest float of its own.
void StoreMatrix(uint8_t* base, uint32_t address, const Matrix& matrix) {
  StoreGuest<Floats>(base, address, std::bit_cast<Floats>(matrix));
}

Matrix LoadMatrix(const uint8_t* base, uint32_t address) {
  return std::bit_cast<Matrix>(LoadGuest<Floats>(base, address));
}

// Comparing bits is stricter than comparing floats: 0 and -0 differ here.
std::array<uint32_t, 16> Bits(const Matrix& matrix) {
  return std::bit_cast<std::array<uint32_t, 16>>(matrix);
}

TEST(TitleGuestCode, TheVectorMatrixProductAgreesWithTheEmulator) {
  const auto emulated =
      qor::RunProcess({.arguments = {"qemu-ppc", "-cpu", "7400", EMULATED_VECTOR_CODE}});
  ASSERT_TRUE(emulated && emulated->exit_code == 0);
  const std::string& out = emulated->output;
  ASSERT_FALSE(out.empty());
  // A case is three matrices of 64 bytes, so the output must be a multiple of 192. A program cut
  // off in the middle of a case fails here.
  ASSERT_EQ(out.size() % (3 * kMatrixBytes), 0);

  test::GuestMachine machine(PPCImageConfig, GUEST_FOLDER);
  // Away from quadwords, as the emulated cases are, by other amounts.
  constexpr uint32_t kA = 0x1008, kB = 0x110C, kProduct = 0x1204;
  for (size_t at = 0; at < out.size(); at += 3 * kMatrixBytes) {
    const auto emulated_case = std::span(out).subspan(at, 3 * kMatrixBytes);
    // The emulated program's bytes are in the guest's order already, so they are copied as they
    // are, without StoreMatrix.
    std::ranges::copy(emulated_case.subspan(0, kMatrixBytes), machine.base + kA);
    std::ranges::copy(emulated_case.subspan(kMatrixBytes, kMatrixBytes), machine.base + kB);
    machine.Call(guest::kMultiplyMatrices, kA, kB, kProduct);
    EXPECT_EQ(
        std::string_view(reinterpret_cast<const char*>(machine.base + kProduct), kMatrixBytes),
        std::string_view(emulated_case.subspan(2 * kMatrixBytes).data(), kMatrixBytes))
        << "case " << at / (3 * kMatrixBytes);
  }
}

// The registers that callers keep: the context holds each kind in one run. VMX128's keeps its
// upper half.
struct KeptRegisters {
  // Refers to the context's registers and copies nothing, so values to compare later must be taken
  // with Values before the call. The runs start at r14, f14 and v64: r29 is general[15] and v120
  // is vector[56].
  explicit KeptRegisters(PPCContext& ctx)
      : link(ctx.lr), general(&ctx.r14, 18), floating(&ctx.f14, 18), vector(&ctx.v64, 64) {}

  // Gives 18 + 18 + 64 * 4 = 292 values. The link register is not among them and is checked by
  // itself.
  std::vector<uint64_t> Values() const {
    std::vector<uint64_t> values;
    for (const auto& r : general) values.push_back(r.u64);
    for (const auto& f : floating) values.push_back(f.u64);
    for (const auto& v : vector) values.insert(values.end(), std::begin(v.u32), std::end(v.u32));
    return values;
  }

  uint64_t& link;
  std::span<qor::ppc::GeneralRegister> general;
  std::span<qor::ppc::FloatRegister> floating;
  std::span<qor::ppc::VectorRegister> vector;
};

// What the millicode leaves below the caller's stack pointer `sp` in a function that keeps r29 to
// r31, f29 to f31 and v120 to v127: each slot holds the register as `kept` holds it again.
void ExpectTheMillicodesFrame(const uint8_t* base, uint32_t sp, const KeptRegisters& kept) {
  // The areas are 32 and 56 bytes: the link word's slot and r29 to r31, then f29 to f31. So r31
  // lies at sp - 16, r29 at sp - 32, f31 at sp - 40 and f29 at sp - 56.
  constexpr uint32_t kGprArea = 8 * (33 - 29), kFprArea = kGprArea + 8 * (32 - 29);
  EXPECT_EQ(LoadGuest<uint32_t>(base, sp - 8), kept.link) << "the link word";
  for (uint32_t k = 29; k <= 31; ++k) {
    EXPECT_EQ(LoadGuest<uint64_t>(base, sp - 8 * (33 - k)), kept.general[k - 14].u64) << "r" << k;
    EXPECT_EQ(LoadGuest<uint64_t>(base, sp - kGprArea - 8 * (32 - k)), kept.floating[k - 14].u64)
        << "f" << k;
  }
  // Word i of a slot is element i in the guest's order, the register's lane 3 - i.
  const uint32_t vector_area = (sp - kFprArea) & ~15u;
  // The vectors start at a quadword boundary: with sp at 0x1000, 0xFC8 is rounded down to 0xFC0,
  // v127 lies at 0xFB0 and v120 at 0xF40.
  for (uint32_t k = 120; k <= 127; ++k) {
    const auto slot = LoadGuest<std::array<uint32_t, 4>>(base, vector_area - 16 * (128 - k));
    const uint32_t* lanes = kept.vector[k - 64].u32;
    EXPECT_EQ(slot, (std::array{lanes[3], lanes[2], lanes[1], lanes[0]})) << "v" << k;
  }
}

TEST(TitleGuestCode, PlacingAMeshGivesTheScalarMatricesAndKeepsTheCallersRegisters) {
  test::GuestMachine machine(PPCImageConfig, GUEST_FOLDER);
  PPCContext& ctx = machine.ctx;
  const KeptRegisters kept(ctx);
  uint64_t pattern = 0x0123456789ABCDEF;
  // Gives the registers differing values, so that one restored from another's slot shows up.
  const auto next = [&] { return pattern = pattern * 6364136223846793005 + 1442695040888963407; };
  for (auto& r : kept.general) r.u64 = next();
  // Whole numbers below 2^24, which a double holds exactly and which are never NaN.
  for (auto& f : kept.floating) f.f64 = static_cast<double>(next() >> 40);
  for (auto& v : kept.vector) {
    for (uint32_t& word : v.u32) word = static_cast<uint32_t>(next() >> 32);
  }
  ctx.lr = 0x8216A00C;
  // Taken after all registers are filled and before the routine runs, since `kept` itself shows
  // only their present state.
  const std::vector<uint64_t> before = kept.Values();
  const uint64_t stack_pointer = ctx.r1.u64;

  const Transform pose = sample::Pose({156.25f, -3.5f, 22}, 0.7f, -0.2f, 0.1f);
  const Matrix view = sample::Perspective(1.1f, 16.0f / 9, 0.1f, 10000) *
                      sample::ViewMatrix(sample::Pose({150, 6, 60}, 2.8f, -0.1f));
  constexpr uint32_t kView = 0x2000, kPose = 0x2104, kWorld = 0x2208, kClip = 0x230C;
  using Pose = std::array<float, 12>;
  StoreGuest<Pose>(machine.base, kPose, std::bit_cast<Pose>(pose));
  StoreMatrix(machine.base, kView, view);
  // The first arguments go in r3 and up: the view and the pose are read, the world and clip
  // matrices written.
  ctx.r3.u64 = kView;
  ctx.r4.u64 = kPose;
  ctx.r5.u64 = kWorld;
  ctx.r6.u64 = kClip;
  machine.RunAt(guest::kPlaceMesh);

  const Matrix to_world = sample::ToMatrix(pose);
  EXPECT_EQ(Bits(LoadMatrix(machine.base, kWorld)), Bits(to_world));
  // The product must match to the bit, so the guest's vector code has to round as the scalar code
  // does.
  EXPECT_EQ(Bits(LoadMatrix(machine.base, kClip)), Bits(view * to_world));
  EXPECT_EQ(ctx.r1.u64, stack_pointer);
  EXPECT_EQ(ctx.lr, 0x8216A00C);
  EXPECT_EQ(kept.Values(), before);
  // The frame is compared with the registers' present values, which mean something only once they
  // are known to be restored.
  ExpectTheMillicodesFrame(machine.base, static_cast<uint32_t>(stack_pointer), kept);
}

}  // namespace
