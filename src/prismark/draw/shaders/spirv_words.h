// Reading and writing the instructions of a SPIR-V module as plain words.
#pragma once

#include <cstdint>
#include <glslang/SPIRV/spirv.hpp>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace prismark::spirv {

using Words = std::vector<uint32_t>;

inline constexpr size_t kHeaderWords = 5;
inline constexpr size_t kVersionWord = 1;
inline constexpr size_t kBoundWord = 3;

struct Instruction {
  std::span<const uint32_t> words;  // With the opcode's word first.

  spv::Op op() const { return static_cast<spv::Op>(words[0] & spv::OpCodeMask); }
  bool Is(spv::Op opcode, size_t least_words) const {
    return op() == opcode && words.size() >= least_words;
  }
  uint32_t operator[](size_t index) const { return words[index]; }
  // The literal string that begins at this word.
  std::string_view TextAt(size_t index) const;
};

// The instructions after the header, up to the first that is malformed.
std::vector<Instruction> SplitInstructions(std::span<const uint32_t> module);

void Append(Words& out, spv::Op opcode, std::initializer_list<uint32_t> operands);
void Append(Words& out, std::span<const uint32_t> words);
void AppendName(Words& out, uint32_t id, std::string_view name);

}  // namespace prismark::spirv
