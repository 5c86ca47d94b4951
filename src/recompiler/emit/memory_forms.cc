// Scalar loads and stores, reservations, cache control and ordering. The emitter has put the
// effective address into `ea`.

#include <algorithm>

#include "recompiler/emit/form.h"
#include "recompiler/emit/function_emitter.h"

namespace recompiler {
namespace {

// A string literal as a template argument.
template <size_t kSize>
struct Text {
  constexpr Text(const char (&literal)[kSize]) { std::copy_n(literal, kSize, characters); }
  char characters[kSize];
};

// `kStatement` has a `{}` in front of its Load or Store, where a marked access names the variant
// that tests for the device window.
template <Text kStatement>
void Access(FunctionEmitter& out, const Instruction& in) {
  out.LineFormat(kStatement.characters, out.program().IsDeviceAccess(in.address) ? "Device" : "");
}

void MoveMultipleWords(FunctionEmitter& out, const Instruction& in) {
  for (uint32_t number = in.d, offset = 0; number < 32; ++number, offset += 4) {
    if (in.Is("lmw")) {
      out.LineFormat("ctx.r{}.u64 = Load<u32>(base, ea + {});", number, offset);
    } else {
      out.LineFormat("Store<u32>(base, ea + {}, ctx.r{}.u64);", offset, number);
    }
  }
}

// dcbz128 is dcbz with a 1 in the otherwise unused target field.
void ZeroCacheBlock(FunctionEmitter& out, const Instruction& in) {
  out.LineFormat("ZeroBlock<{}>(base, ea);", in.d == 1 ? 128 : 32);
}

constexpr Form kIntegerAccesses[] = {
    {"lbz lbzx lbzu lbzux", Access<"$rD = {}Load<u8>(base, ea);">},
    {"lhz lhzx lhzu lhzux", Access<"$rD = {}Load<u16>(base, ea);">},
    {"lha lhax lhau lhaux", Access<"$rD = s16({}Load<u16>(base, ea));">},
    {"lwz lwzx lwzu lwzux", Access<"$rD = {}Load<u32>(base, ea);">},
    {"lwa lwax lwaux", Access<"$rD = s32({}Load<u32>(base, ea));">},
    {"ld ldx ldu ldux", Access<"$rD = {}Load<u64>(base, ea);">},
    {"lhbrx", Access<"$rD = ByteSwap({}Load<u16>(base, ea));">},
    {"lwbrx", Access<"$rD = ByteSwap({}Load<u32>(base, ea));">},
    {"ldbrx", Access<"$rD = ByteSwap({}Load<u64>(base, ea));">},

    {"stb stbx stbu stbux", Access<"{}Store<u8>(base, ea, $rS);">},
    {"sth sthx sthu sthux", Access<"{}Store<u16>(base, ea, $rS);">},
    {"stw stwx stwu stwux", Access<"{}Store<u32>(base, ea, $rS);">},
    {"std stdx stdu stdux", Access<"{}Store<u64>(base, ea, $rS);">},
    {"sthbrx", Access<"{}Store<u16>(base, ea, ByteSwap(u16($rS)));">},
    {"stwbrx", Access<"{}Store<u32>(base, ea, ByteSwap(u32($rS)));">},
    {"stdbrx", Access<"{}Store<u64>(base, ea, ByteSwap($rS));">},
    {"lmw stmw", MoveMultipleWords},

    {"lwarx", "$rD = LoadAndReserve<u32>(ctx, base, ea);"},
    {"ldarx", "$rD = LoadAndReserve<u64>(ctx, base, ea);"},
    {"stwcx.", "StoreConditional<u32>(ctx, base, ea, $rS);"},
    {"stdcx.", "StoreConditional<u64>(ctx, base, ea, $rS);"},

    {"dcbz", ZeroCacheBlock},
    {"dcbt dcbtst dcbf dcbst icbi", ""},
    {"sync eieio isync", "CompilerBarrier();"},
};

constexpr Form kFloatAccesses[] = {
    {"lfs lfsx lfsu lfsux", Access<"$fD = std::bit_cast<float>({}Load<u32>(base, ea));">},
    {"lfd lfdx lfdu lfdux", Access<"$fD = FromBits({}Load<u64>(base, ea));">},
    {"stfs stfsx stfsu stfsux", Access<"{}Store<u32>(base, ea, std::bit_cast<u32>(float($fS)));">},
    {"stfd stfdx stfdu stfdux", Access<"{}Store<u64>(base, ea, ToBits($fS));">},
    {"stfiwx", Access<"{}Store<u32>(base, ea, ToBits($fS));">},
};

}  // namespace

const FormGroup kIntegerMemoryForms{kIntegerAccesses};
const FormGroup kFloatMemoryForms{kFloatAccesses, FlushMode::kScalar};

}  // namespace recompiler
