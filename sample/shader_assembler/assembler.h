// Assembles guest shader microcode from text. The language is that of a shader's disassembly, with
// the bookkeeping made optional:
//
//   vfetch_full r1.xyz1, r0.x, vc0, DataFormat=FMT_32_32_32_FLOAT, Stride=5
//   vfetch_mini r2.xy, DataFormat=FMT_32_32_FLOAT, Offset=3
//   loop i0
//     add r1.x, r1, c[8+aL]
//     + rcp r3.w, -r_abs[2].y      // The scalar half of the same instruction.
//   endloop i0
//   alloc position
//   dp4 oPos.x, r1, c0;  dp4 oPos.y, r1, c1
//   mov o0.xy01, r2
//
// Statements end at a line's end or a semicolon; comments are those of C++. `(p0)` or `(!p0)`
// before a statement predicates it.
//
// Control flow. Instructions are gathered into exec clauses, and the program is ended, by itself.
// `exec`, `exece`, `cexec b3`, `cexece !b3` and `(p0) exec` open a clause by hand, which lasts
// until the next control-flow statement or label. Also: `name:` or `label name`, `jmp name`,
// `cjmp b0, name`, `call`, `ccall`, `ret`, `loop i0` and `endloop i0` (which pair up unless they
// are given a label), `alloc position`, `interpolators`, `colors` or `export = 1`, `cnop`, and
// `serialize` before an instruction.
//
// ALU. Every mnemonic takes `_sat`; `mov` and `movs` copy a vector and a scalar. A destination is
// rN, r[N+aL], oN, oPos, oPts, oCN, oDepth, eA, eMN or the raw exportN, with a mask like `.xz`,
// `.x_z_` or `._`; exports can hold `0` and `1` in it. A source is rN, cN, r[N+aL], c[N+aL] or
// c[N+a0], with `-` before it, `_abs` after its letter, and a swizzle whose last letter repeats.
// `mulsc`, `addsc` and `subsc` take a constant and a register.
//
// Fetch. The destination's swizzle lists what x, y, z and w receive (`xyzw01_`; the rest is kept).
// Vertex fetch constant N is `vcN` or, as in listings, `vf(95 - N)`; texture fetch constant N is
// `tfN`. Options are those of listings, and `SignedRangeMode=1`.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sample {

struct ShaderAssembly {
  std::vector<uint32_t> words;  // In host byte order; empty on failure.
  std::string error;            // The first mistake, with its line.
};

ShaderAssembly TryAssembleShader(std::string_view text);

// For text that is part of the program: a mistake in it is fatal. In host byte order.
std::vector<uint32_t> AssembleShader(std::string_view text);

// The words as they lie in guest memory and in game files.
std::vector<uint8_t> ToGuestBytes(std::span<const uint32_t> words);

}  // namespace sample
