#pragma once

// The vector loads and stores of translated code. A register holds the bytes of guest memory in
// reverse order, so each access is one aligned move and one shuffle.

#include <simde/x86/ssse3.h>

#include <array>
#include <cstdint>

#include "qor/ppc/context.h"
#include "qor/ppc/scalar.h"

namespace qor::ppc {

// Sixteen rows of sixteen bytes; the low four bits of an address choose the row.
using VectorTable = std::array<uint8_t, 256>;

template <typename ByteOfRow>
consteval VectorTable MakeVectorTable(ByteOfRow byte_of_row) {
  VectorTable table{};
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(byte_of_row(i / 16, i % 16));
  return table;
}

// Shuffle controls for the left and right partial loads. Row 0 of the first reverses all bytes.
alignas(16) inline constexpr VectorTable VectorMaskL = MakeVectorTable([](int row, int byte) {
  return byte < row ? 0xFF : 0x0F + row - byte;
});
alignas(16) inline constexpr VectorTable VectorMaskR = MakeVectorTable([](int row, int byte) {
  return byte < row ? row - 1 - byte : 0xFF;
});

// The results of lvsl and lvsr, in register order.
alignas(16) inline constexpr VectorTable VectorShiftTableL = MakeVectorTable([](int row, int byte) {
  return 0x0F + row - byte;
});
alignas(16) inline constexpr VectorTable VectorShiftTableR = MakeVectorTable([](int row, int byte) {
  return 0x1F - row - byte;
});

QOR_PPC_INLINE simde__m128i TableRow(const VectorTable& table, uint32_t address) {
  return simde_mm_load_si128(reinterpret_cast<const simde__m128i*>(table.data()) + (address & 0xF));
}

QOR_PPC_INLINE simde__m128i* QuadwordAt(uint8_t* base, uint32_t address) {
  return reinterpret_cast<simde__m128i*>(base + (address & ~0xFu));
}

// The bytes from `address` to the end of its quadword, followed by zeros.
QOR_PPC_INLINE simde__m128i LoadVectorLeft(uint8_t* base, uint32_t address) {
  return simde_mm_shuffle_epi8(simde_mm_load_si128(QuadwordAt(base, address)),
                               TableRow(VectorMaskL, address));
}

// Zeros, followed by the bytes of the quadword that lie before `address`.
QOR_PPC_INLINE simde__m128i LoadVectorRight(uint8_t* base, uint32_t address) {
  if ((address & 0xF) == 0) return simde_mm_setzero_si128();
  return simde_mm_shuffle_epi8(simde_mm_load_si128(QuadwordAt(base, address)),
                               TableRow(VectorMaskR, address));
}

QOR_PPC_INLINE simde__m128i LoadVector(uint8_t* base, uint32_t address) {
  return LoadVectorLeft(base, address & ~0xFu);
}

QOR_PPC_INLINE void StoreVector(uint8_t* base, uint32_t address, const VectorRegister& value) {
  simde_mm_store_si128(QuadwordAt(base, address),
                       simde_mm_shuffle_epi8(value.si(), TableRow(VectorMaskL, 0)));
}

QOR_PPC_INLINE void StoreVectorLeft(uint8_t* base, uint32_t address, const VectorRegister& value) {
  for (uint32_t i = 0; i < 16 - (address & 0xF); ++i) base[address + i] = value.u8[15 - i];
}

QOR_PPC_INLINE void StoreVectorRight(uint8_t* base, uint32_t address, const VectorRegister& value) {
  for (uint32_t i = 0; i < (address & 0xF); ++i) base[address - 1 - i] = value.u8[i];
}

// Stores the one element that a whole-vector store would put at `address`.
template <typename T, size_t kCount>
QOR_PPC_INLINE void StoreVectorElement(uint8_t* base, uint32_t address, const T (&lanes)[kCount]) {
  constexpr uint32_t kSize = sizeof(T);
  Store<T>(base, address & ~(kSize - 1), lanes[kCount - 1 - (address & 0xF) / kSize]);
}

}  // namespace qor::ppc
