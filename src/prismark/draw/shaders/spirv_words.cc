/*
 * Splits a module into its instructions and appends new ones to a vector of words. The first word
 * of an instruction holds its length in words, itself included, above its opcode. The split copies
 * nothing: each instruction is a view that needs the module's words to stay alive.
 */
#include "prismark/draw/shaders/spirv_words.h"

#include <algorithm>

namespace prismark::spirv {
namespace {

uint32_t OpcodeWord(spv::Op opcode, size_t word_count) {
  return static_cast<uint32_t>(word_count) << spv::WordCountShift | opcode;
}

}  // namespace

std::string_view Instruction::TextAt(size_t index) const {
  const auto rest = words.subspan(index);
  const std::string_view bytes(reinterpret_cast<const char*>(rest.data()), rest.size_bytes());
  return bytes.substr(0, bytes.find('\0'));
}

std::vector<Instruction> SplitInstructions(std::span<const uint32_t> module) {
  std::vector<Instruction> instructions;
  for (size_t position = kHeaderWords; position < module.size();) {
    const size_t count = module[position] >> spv::WordCountShift;
    // A zero count would never advance, and one past the end would make a view outside the module.
    if (count == 0 || count > module.size() - position) break;
    instructions.push_back({module.subspan(position, count)});
    position += count;
  }
  return instructions;
}

void Append(Words& out, spv::Op opcode, std::initializer_list<uint32_t> operands) {
  out.push_back(OpcodeWord(opcode, operands.size() + 1));
  out.insert(out.end(), operands);
}

void Append(Words& out, std::span<const uint32_t> words) {
  out.insert(out.end(), words.begin(), words.end());
}

void AppendName(Words& out, uint32_t id, std::string_view name) {
  // There is always room for the terminator: 3 characters take one word, 4 take two. The resize
  // zeroes what the text leaves over.
  const size_t text_words = name.size() / sizeof(uint32_t) + 1;
  out.insert(out.end(), {OpcodeWord(spv::OpName, text_words + 2), id});
  out.resize(out.size() + text_words);
  std::ranges::copy(name, reinterpret_cast<char*>(&out[out.size() - text_words]));
}

}  // namespace prismark::spirv
