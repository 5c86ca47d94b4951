// Assembles shaders into a freestanding header. The file sky_dome.vs becomes `kSkyDomeVs`.

#include <fmt/format.h>

#include <cctype>
#include <filesystem>
#include <span>

#include "qor/base/file.h"
#include "sample/shader_assembler/assembler.h"

namespace sample {
namespace {

constexpr std::string_view kHeader = R"(#pragma once

#include <stdint.h>

namespace sample::microcode {{

{}
struct Program {{
  const char* name;
  bool is_pixel_shader;
  const uint32_t* words;
  uint32_t word_count;
}};

inline constexpr Program kPrograms[] = {{
{}}};

}}  // namespace sample::microcode
)";

int Fail(std::string_view subject, std::string_view message) {
  fmt::print(stderr, "assemble_shaders: {}: error: {}\n", subject, message);
  return 1;
}

std::string ConstantName(std::string_view file_name) {
  std::string name = "k";
  bool starts_word = true;
  for (const char letter : file_name) {
    if (std::isalnum(letter)) name += starts_word ? std::toupper(letter) : letter;
    starts_word = !std::isalnum(letter);
  }
  return name;
}

int Assemble(const char* output, std::span<char*> sources) {
  std::string arrays, rows;
  for (const std::filesystem::path source : sources) {
    const std::string file_name = source.filename();
    const std::optional<std::string> text = qor::ReadTextFile(source);
    if (!text) return Fail(source.string(), "cannot be read");
    const ShaderAssembly assembly = TryAssembleShader(*text);
    if (assembly.words.empty()) return Fail(source.string(), assembly.error);
    const std::string name = ConstantName(file_name);
    arrays += fmt::format("inline constexpr uint32_t {}[] = {{{:#010x}}};\n", name,
                          fmt::join(assembly.words, ", "));
    rows += fmt::format("    {{\"{}\", {}, {}, {}}},\n", file_name, source.extension() == ".ps",
                        name, assembly.words.size());
  }
  if (!qor::WriteFileAtomic(output, fmt::format(kHeader, arrays, rows))) {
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
