// Assembles shaders into a freestanding header, in which the file sky_dome.vs is `kSkyDomeVs`.
//
// It adds one thing to the assembler's language: up to four numbers in braces, the last of which
// repeats, stand for a constant register that is loaded together with the shader.

#include <fmt/format.h>

#include <cctype>
#include <filesystem>
#include <span>

#include "qor/base/file.h"
#include "sample/shader_assembler/assembler.h"

namespace sample {
namespace {

// The first literal of a shader becomes c224, the next c225. The header repeats the number, so its
// users can load the values into the same registers.
constexpr uint32_t kFirstLiteral = 224;

// This is a format string, so doubled braces come out as single ones. The four plain pairs take
// the first literal register, the enum names, the arrays and the table rows, in that order.
constexpr std::string_view kHeader = R"(#pragma once

#include "sample/maths/maths.h"

namespace sample::microcode {{

struct Program {{
  const char* name;
  bool is_pixel_shader;
  const uint32_t* words;
  uint32_t word_count;
  // For the constant registers from kFirstLiteral on.
  const Vec4* literals;
  uint32_t literal_count;
}};

inline constexpr uint32_t kFirstLiteral = {};

enum Name {{ {}kProgramCount }};

{}
inline constexpr Program kPrograms[] = {{
{}}};

}}  // namespace sample::microcode
)";

// Returns 1 so that a caller can report and leave with one `return`, up to the exit status of
// `main`.
int Fail(std::string_view subject, std::string_view message) {
  fmt::print(stderr, "assemble_shaders: {}: error: {}\n", subject, message);
  return 1;
}

std::string ConstantName(std::string_view file_name) {
  std::string name = "k";
  bool starts_word = true;
  for (const char letter : file_name) {
    if (std::isalnum(letter)) name += starts_word ? std::toupper(letter) : letter;
    // A character that is neither letter nor digit is dropped and makes the next one a capital. In
    // sky_dome.vs the underscore and the dot do this, which gives `kSkyDomeVs`.
    starts_word = !std::isalnum(letter);
  }
  return name;
}

// Puts registers in the place of the literals, and returns these as C++ initializers.
std::vector<std::string> TakeLiterals(std::string& text) {
  std::vector<std::string> literals;
  // Each turn searches from the start, which ends because a replacement such as c224 has no
  // braces. A missing brace of either kind also ends the loop.
  for (size_t open, close; (close = text.find('}', open = text.find('{'))) != text.npos;) {
    std::string numbers = text.substr(open + 1, close - open - 1);
    // Without a comma `rfind` gives `npos`, and adding 1 wraps to 0, so the whole text is the last
    // number. "{0.5}" grows to four times 0.5, and "{1,0}" to 1,0,0,0.
    const std::string last = numbers.substr(numbers.rfind(',') + 1);
    for (auto commas = std::ranges::count(numbers, ','); commas < 3; ++commas)
      numbers += "," + last;
    const std::string literal = "{" + numbers + "}";
    // Equal literals share a register. They are compared as text, so {1} and {1.0} take two.
    const size_t index = std::ranges::find(literals, literal) - literals.begin();
    if (index == literals.size()) literals.push_back(literal);
    text.replace(open, close - open + 1, fmt::format("c{}", kFirstLiteral + index));
  }
  return literals;
}

// The header is written only after the loop, so a shader that fails leaves the output untouched.
// Names and rows grow together, which makes each enum value the index of its program in
// `kPrograms`.
int Assemble(const char* output, std::span<char*> sources) {
  std::string names, arrays, rows;
  for (const std::filesystem::path source : sources) {
    std::optional<std::string> text = qor::ReadTextFile(source);
    if (!text) return Fail(source.string(), "cannot be read");
    const std::vector<std::string> literals = TakeLiterals(*text);
    const ShaderAssembly assembly = TryAssembleShader(*text);
    if (assembly.words.empty()) return Fail(source.string(), assembly.error);

    const std::string file_name = source.filename(), name = ConstantName(file_name);
    names += name + ", ";
    // The `+ 1` keeps the array legal for a shader without literals, as C++ has no arrays of
    // length zero. The true count goes into the row.
    arrays += fmt::format(
        "inline constexpr uint32_t {0}Words[] = {{{1:#010x}}};\n"
        "inline constexpr Vec4 {0}Literals[{2} + 1] = {{{3}}};\n",
        name, fmt::join(assembly.words, ", "), literals.size(), fmt::join(literals, ", "));
    rows += fmt::format("    {{\"{0}\", {1}, {2}Words, {3}, {2}Literals, {4}}},\n", file_name,
                        source.extension() == ".ps", name, assembly.words.size(), literals.size());
  }
  if (!qor::WriteFileAtomic(output, fmt::format(kHeader, kFirstLiteral, names, arrays, rows))) {
    return Fail(output, "cannot be written");
  }
  return 0;
}

}  // namespace
}  // namespace sample

int main(int argc, char** argv) {
  if (argc < 3) return sample::Fail("usage", "assemble_shaders HEADER SHADER...");
  return sample::Assemble(argv[1], {argv + 2, argv + argc});
}
