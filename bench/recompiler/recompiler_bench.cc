// The recompiler on an image of the game's size.

#include "bench/recompiler/child_usage.h"
#include "bench/support/ratio.h"
#include "qor/base/binary_writer.h"
#include "qor/base/process.h"
#include "qor/logging/log.h"
#include "sample/tools/executable/executable_writer.h"
#include "tests/support/paths.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr uint32_t kBase = 0x82000000;
constexpr uint32_t kFunctions = 48'000;

// A function is five of these and a return.
constexpr uint32_t kTypicalCode[] = {
    0x81630008,  // lwz r11, 8(r3)
    0x2F0B0000,  // cmpwi cr6, r11, 0
    0x419A0018,  // beq cr6, +24
    0x556A103A,  // slwi r10, r11, 2
    0xC0030010,  // lfs f0, 16(r3)
    0xEC20087A,  // fmadds f1, f0, f1, f1
    0x7C645214,  // add r3, r4, r10
    0x48000001,  // bl, to the start of the function
    0x38830004,  // addi r4, r3, 4
    0x90810050,  // stw r4, 80(r1)
};
constexpr uint32_t kCall = 0x48000001;
constexpr uint32_t kReturn = 0x4E800020;

struct LargeImage {
  LargeImage() {
    qor::BinaryWriter code(std::endian::big);
    std::string functions;
    for (uint32_t function = 0; function < kFunctions; ++function) {
      const uint32_t start = code.size();
      for (int i = 0; i < 50; ++i) {
        const uint32_t word = kTypicalCode[i % std::size(kTypicalCode)];
        code.U32(word == kCall ? word | (-4 * i & 0x3FFFFFC) : word);
      }
      code.U32(kReturn);
      functions += fmt::format("[{}, {}],\n", kBase + start, code.size() - start);
    }
    config = folder.Write("default.toml", fmt::format("code = [{}, {}]\nfunctions = [\n{}]\n",
                                                      kBase, code.size(), functions));
    executable = folder.Write(
        "default.xex",
        sample::WriteExecutable({.base = kBase, .entry_point = kBase, .bytes = code.Take()}));
  }

  test::TempDir folder;
  std::filesystem::path config;
  std::filesystem::path executable;
};

double Seconds(std::vector<std::string> arguments) {
  return bench::ChildSeconds([&] {
    const auto result = qor::RunProcess({.arguments = arguments});
    if (!result || result->exit_code != 0) qor::FatalError(arguments[0] + " failed");
  });
}

double Translate(const LargeImage& image) {
  return Seconds(
      {test::BinaryDir() + "/recompiler", image.executable, image.config, image.folder / "units"});
}

double Disassemble(const LargeImage& image) {
  return Seconds({"powerpc-linux-gnu-objdump", "-D", "-EB", "-b", "binary", "-m", "powerpc",
                  image.executable});
}

// Memory comes first: the peak is that of all children, and a child starts with its parent's.
const bench::Ratio kRatios[] = {
    {"recompiler's peak memory in GiB",
     [] {
       Translate(LargeImage());
       return bench::ChildUsage().ru_maxrss / double{1 << 20};
     },
     1},
    {"recompiler against objdump",
     [] {
       const LargeImage image;
       return Translate(image) / Disassemble(image);
     },
     1},
};

}  // namespace
