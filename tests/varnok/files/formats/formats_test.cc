/*
 * Tests the readers for archives, gzip members and dbx documents with input that Python builds or
 * that is spelled out byte by byte. Well-formed input checks order, duplicates and names. Cut,
 * altered or overflowing input checks that a reader refuses, or at least gives no bytes that are
 * not there. The cases also fix what each reader does to the caller's output when it fails, which
 * differs from one function to the next.
 */
#include <gmock/gmock.h>

#include "bench/support/allocations/allocation_count.h"
#include "qor/base/byte_order.h"
#include "qor/base/text.h"
#include "tests/support/python.h"
#include "tests/support/temp_dir.h"
#include "varnok/files/formats/archive.h"
#include "varnok/files/formats/dbx.h"

namespace varnok {
namespace {

using namespace std::string_literals;

// The expression is pasted into a script as it stands and must evaluate to bytes, because it goes
// straight to the binary standard output.
std::vector<uint8_t> Written(const std::string& expression) {
  const std::string bytes =
      test::RunPython("from game_formats import *; sys.stdout.buffer.write(" + expression + ")");
  return {bytes.begin(), bytes.end()};
}

TEST(Archive, GivesItsEntriesInOrderWhetherCompressedOrStored) {
  for (const char* compress : {"True", "False"}) {
    const auto archive = Archive::Parse(
        Written("archive([('b', b'1'), ('a/A', b'x' * 99999), ('b', b'22')], "s + compress + ")"));
    ASSERT_TRUE(archive);
    // The name b is written twice but listed once: the entry in first place holds the later bytes,
    // 22.
    ASSERT_EQ(archive->entries().size(), 2u);
    EXPECT_EQ(qor::AsText(archive->BytesOf(archive->entries()[0]).value()), "22");
    EXPECT_EQ(archive->Find("a/A").value().size(), 99999u);
    // Names are compared with their case.
    EXPECT_FALSE(archive->Find("a/a"));
    // 0xFFFFFFFF + 2 is 1 in 32 bits, so a bounds check on a wrapped sum would let this entry
    // through.
    EXPECT_FALSE(archive->BytesOf({"wraps", 0xFFFFFFFF, 2}));
  }
}

TEST(Archive, ACutOrDamagedOneNeverGivesBytesThatAreNotThere) {
  const std::vector<uint8_t> whole = Written("archive([('a', b'0123456789')])");
  // The last eight bytes are the check sum and the size, which count for nothing.
  for (size_t size = 0; size < whole.size() - 8; ++size) {
    const auto archive = Archive::Parse({whole.begin(), whole.begin() + size});
    // Either outcome will do for a cut archive: Parse refuses it, or it loads without the entry.
    EXPECT_FALSE(archive && archive->Find("a")) << size;
  }
  for (size_t at = 0; at < whole.size(); ++at) {
    std::vector<uint8_t> damaged = whole;
    damaged[at] = 0xFF;
    const bool loads = Archive::Parse(damaged).has_value();
    // Damage before the last eight bytes may load or be refused, and the call only has to return.
    // Damage within those eight must still load.
    EXPECT_TRUE(loads || at < whole.size() - 8) << at;
  }
}

TEST(Archive, ReadsNamedEntriesInTheirOrderOrNone) {
  const test::TempDir dir;
  const auto path =
      dir.Write("a.plbk", Written("archive([('x', b'1'), ('y', b'22'), ('e', b'')])"));
  std::vector<std::vector<uint8_t>> out{{9}};
  // The result follows the order of the request, not that of the archive. A name asked for twice
  // is given twice, and the entry e counts as found although it is empty.
  ASSERT_TRUE(ReadPlbkEntries(path, std::vector<std::string>{"y", "e", "x", "y"}, out));
  EXPECT_THAT(out, testing::ElementsAre(std::vector<uint8_t>{'2', '2'}, std::vector<uint8_t>{},
                                        std::vector<uint8_t>{'1'}, std::vector<uint8_t>{'2', '2'}));
  // Asking for nothing succeeds if the archive can be read, and still clears the old contents.
  EXPECT_TRUE(ReadPlbkEntries(path, {}, out));
  EXPECT_TRUE(out.empty());

  out = {{9}};
  // One unknown name fails the whole request, and the bytes already found for x are not handed
  // out.
  EXPECT_FALSE(ReadPlbkEntries(path, std::vector<std::string>{"x", "X"}, out));
  EXPECT_TRUE(out.empty());
  out = {{9}};
  EXPECT_FALSE(ReadPlbkEntries(dir / "missing.plbk", {}, out));
  EXPECT_TRUE(out.empty());

  std::vector<uint8_t> one{9};
  // The reader for a single entry differs from the one for lists: on failure it leaves the
  // caller's bytes alone, so the 9 survives a missing name and a path that is a folder.
  EXPECT_FALSE(ReadPlbkEntry(path, "z", one));
  EXPECT_FALSE(ReadPlbkEntry(dir.path(), "x", one));
  EXPECT_THAT(one, testing::ElementsAre(9));
  ASSERT_TRUE(ReadPlbkEntry(path, "x", one));
  EXPECT_THAT(one, testing::ElementsAre('1'));
}

TEST(Gunzip, PassesOverEveryOptionalHeaderField) {
  // Flags: header check, extra field, name and comment, each written by hand around zlib's deflate.
  const std::string script =
      "import zlib, struct\n"
      "data = bytes(range(256)) * 300\n"
      "packer = zlib.compressobj(9, zlib.DEFLATED, -15)\n"
      "raw = packer.compress(data) + packer.flush()\n"
      "for flags in (0, 0x02, 0x04, 0x08, 0x10, 0x1E):\n"
      "    head = bytes([0x1F, 0x8B, 8, flags, 0, 0, 0, 0, 0, 3])\n"
      "    if flags & 0x04: head += struct.pack('<H', 5) + b'extra'\n"
      "    if flags & 0x08: head += b'name.bin\\0'\n"
      "    if flags & 0x10: head += b'a comment\\0'\n"
      "    if flags & 0x02: head += b'\\0\\0'\n"
      "    member = head + raw + struct.pack('<II', zlib.crc32(data), len(data))\n"
      "    sys.stdout.buffer.write(struct.pack('>I', len(member)) + member)\n";
  // Six members come back, one for each flag value, each after its length as four big-endian
  // bytes. The last value, 0x1E, sets the four optional fields together. The header check is
  // written as zeros, so a reader must skip it and not compare it.
  const std::string out = test::RunPython("import sys\n" + script);
  std::vector<uint8_t> expected;
  for (int i = 0; i < 300; ++i) {
    for (int byte = 0; byte < 256; ++byte) expected.push_back(byte);
  }
  const std::span<const uint8_t> bytes = qor::AsBytes(out);
  int members = 0;
  // Each step moves past the four length bytes and the member, and the count of six below shows
  // that none was lost.
  for (size_t at = 0; at + 4 <= bytes.size(); ++members) {
    const size_t size =
        size_t{bytes[at]} << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
    const std::span<const uint8_t> member = bytes.subspan(at + 4, size);
    EXPECT_EQ(Gunzip(member), expected) << members;
    // Damage to the compressed stream, or too little of it, never passes as the data.
    EXPECT_NE(Gunzip(member.first(size / 2)), expected) << members;
    at += 4 + size;
  }
  EXPECT_EQ(members, 6);
  // The second byte is wrong for gzip, and 17 bytes are one short of its ten-byte header and
  // eight-byte trailer.
  EXPECT_FALSE(Gunzip(std::vector<uint8_t>(17, 0x1F)));
  // A method other than deflate.
  const std::string stored = "\x1F\x8B\x07\0\0\0\0\0\0\3"s + std::string(20, 'x');
  // These 30 bytes have the right first two bytes and enough length, which leaves the method, 7
  // where deflate is 8, as the reason to refuse.
  EXPECT_FALSE(Gunzip(qor::AsBytes(stored)));
}

// The size word is only a hint: whatever it says, the reader's largest block stays within twice
// what the member really holds, and the result keeps no capacity beyond its size.
TEST(Gunzip, HoldsWhatTheMemberHoldsWhateverItsTrailerSays) {
  constexpr size_t kSize = 64 << 10;
  const std::string written = test::RunPython(
      "import gzip, random, sys\n"
      "sys.stdout.buffer.write(gzip.compress(random.Random(1).randbytes(" +
      std::to_string(kSize) + "), mtime=0))\n");
  const std::vector<uint8_t> honest(written.begin(), written.end());
  // Makes sure that the last four bytes are the size word before the loop overwrites them. The
  // data is random, so it hardly compresses and the member is about as large as its contents.
  ASSERT_EQ(qor::LoadLE<uint32_t>(honest.data() + honest.size() - 4), kSize);
  for (const uint32_t stated : {uint32_t{kSize}, uint32_t{0}, uint32_t{kSize - 1},
                                uint32_t{kSize + 1}, uint32_t{64} << 20, 0xFFFFFFF0u}) {
    std::vector<uint8_t> member = honest;
    qor::StoreLE(member.data() + member.size() - 4, stated);
    // Throws away the record so far, the copy of the member included, so that the next reading
    // covers Gunzip alone.
    bench::TakeLargestAllocation();
    const auto inflated = Gunzip(member);
    const uint64_t largest = bench::TakeLargestAllocation();
    ASSERT_TRUE(inflated) << stated;
    EXPECT_EQ(inflated->size(), kSize) << stated;
    EXPECT_EQ(inflated->capacity(), kSize) << stated;
    // The bound is 131'072 bytes, so a stated 64 MiB must not be reserved, while a stated 0 may
    // still be met by doubling a buffer.
    EXPECT_LE(largest, 2 * kSize) << stated;
  }
}

// A document with the strings "a" and "b" and that node stream.
std::string Document(const std::string& stream) {
  // The string literal needs its s suffix, or it would end at the first zero byte.
  return "{binary}\0\0\0\x28........\0\0\0\3....\0\0\0\0\0\0\0\2a\0b\0"s + stream;
}

bool Parses(std::string_view document) {
  std::vector<dbx::Node> nodes;
  return dbx::Parser(qor::AsBytes(document)).Parse(nodes);
}

TEST(Dbx, ReadsEveryKindOfNode) {
  // Strings are numbered from 1, so the root takes the attribute a = b from the pair 1, 2. The
  // first child writes index 1 in two bytes, 0x81 0x00, low seven bits first. The second has name
  // index 9, which is not in the table and reads as an empty name. The third holds 3 elements of 2
  // bytes. The last zero ends the list of children.
  const std::string document = Document(
      "\1\x81\1\2"
      "\2\x20\x81\0"
      "\x09\x60\2xy"
      "\1\x70\3\2"
      "123456"
      "\0"s);
  dbx::Parser parser(qor::AsBytes(document));
  std::vector<dbx::Node> nodes;
  ASSERT_TRUE(parser.Parse(nodes));
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0].Attribute("a"), "b");
  const std::vector<dbx::Node>& children = nodes[0].children;
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[0].value, "a");
  EXPECT_EQ(std::string(children[1].name).append(qor::AsText(children[1].bytes)), "xy");
  EXPECT_EQ(children[2].bytes.size() / children[2].element_size, 3u);
  // A second parse reads the document from its start again and appends.
  ASSERT_TRUE(parser.Parse(nodes));
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[1].Attribute("a"), "b");
  EXPECT_EQ(nodes[1].children.size(), 3u);
  // A failed parse keeps what the list held and adds no half-read node.
  for (size_t size = 0; size < document.size(); ++size) {
    std::vector<dbx::Node> cut(1);
    cut[0].name = "kept";
    EXPECT_FALSE(dbx::Parser(qor::AsBytes(document).first(size)).Parse(cut)) << size;
    ASSERT_EQ(cut.size(), 1u) << size;
    EXPECT_EQ(cut[0].name, "kept") << size;
  }
}

TEST(Dbx, RefusesWhatIsMalformedOrTooDeep) {
  // The innermost node has no list of children, which would lie one level deeper.
  const auto nested = [](int levels) {
    // For two levels this gives 1 0x80, then 1 0, then one closing zero: each outer node opens a
    // list of children that must be closed again.
    return qor::ReplaceAll(std::string(levels - 1, 'n'), "n", "\1\x80") + "\1\0"s +
           std::string(levels - 1, '\0');
  };
  EXPECT_TRUE(Parses(Document(nested(65))));
  // In order: one level too many, no root node, an unknown kind, a number of six bytes, and
  // 0x80000000 elements of 2 bytes, a product that is 0 in 32 bits.
  for (const std::string& stream :
       {nested(66), "\0"s, "\1\x10"s, "\x81\x80\x80\x80\x80\0"s, "\1\x70\x80\x80\x80\x80\x08\2"s,
        // 0x10000001 elements of 16 bytes, which would be 16 bytes in 32 bits.
        "\1\x70\x81\x80\x80\x80\x01\x10"s + std::string(16, 'x')}) {
    EXPECT_FALSE(Parses(Document(stream)));
  }
}

}  // namespace
}  // namespace varnok
