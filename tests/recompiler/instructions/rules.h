// How a case of emulated_cases.S is compared with the emulator. Assembly includes this too.
#pragma once

// Bit for bit, on any operands.
#define EXACT 0
// Carries come from the low word, which is the same only for sign-extended operands.
#define WORD_OPERANDS 1
// The architecture leaves the upper word of the result undefined.
#define LOW_WORD 2
// CR0 comes from the low word of the result, where the emulator looks at all of it.
#define RECORDS 4
// r4 points into the memory block, and r5 is a small index.
#define ADDRESSES 8
// The floating-point registers hold singles.
#define SINGLES 16
// The vector registers hold small floats, with which no operation rounds twice.
#define FLOAT_LANES 32
// The divisor is never 0 or -1.
#define DIVIDES 64
// The result in f1 is an integer word.
#define WORD_IN_F1 128
// Every byte of v3 is the same, as the whole-register shifts require.
#define SPLAT_COUNT 256

#define STATES_PER_CASE 64
#define STATE_SIZE 256
// Where the state lies in both machines; the driver's link command repeats it.
#define STATE_ADDRESS 0x20000000
