/*
 * Turns named files, instances and pictures into the big-endian bytes of archives, documents and
 * textures. Parts whose offsets or sizes must be known first are gathered in writers of their own
 * and joined at the end: an archive's names, records and data, or a document's strings and nodes.
 * The archive's table has its packed length before it, which tells where the data begins.
 */
#include "sample/tools/formats/archive_writer.h"

#include <zlib.h>

#include <algorithm>

#include "qor/base/binary_writer.h"
#include "sample/tools/texture/texture_writer.h"

namespace sample {
namespace {

// Adding 16 to the window bits makes zlib wrap the stream in a gzip header and trailer. The bound
// is asked for after the set-up, on which it depends, and gives one deflate call with Z_FINISH the
// room to end the stream.
Bytes Gzip(Bytes bytes, int level = Z_BEST_SPEED) {
  constexpr int kGzipWindow = 16 + MAX_WBITS;
  z_stream stream{};
  deflateInit2(&stream, level, Z_DEFLATED, kGzipWindow, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY);
  Bytes member(deflateBound(&stream, bytes.size()));
  stream.next_in = bytes.data();
  stream.avail_in = bytes.size();
  stream.next_out = member.data();
  stream.avail_out = member.size();
  deflate(&stream, Z_FINISH);
  member.resize(stream.total_out);
  deflateEnd(&stream);
  return member;
}

class DocumentWriter {
 public:
  void AddPartition(const std::vector<Instance>& instances) {
    String("partition");
    nodes_.U8(kHasChildren);
    for (const Instance& instance : instances) {
      BeginNode("instance", kHasChildren, "type", instance.type);
      for (const Instance::Field& field : instance.fields) {
        std::visit([&](const auto& value) { AddField(field.name, value); }, field.value);
      }
      nodes_.U8(kEndOfChildren);
    }
    nodes_.U8(kEndOfChildren);
  }

  Bytes Finish() const {
    qor::BinaryWriter out(std::endian::big), texts(std::endian::big);
    out.Text("{binary}");
    out.Zeros(12);
    // String numbers start at 1, so the count takes in an entry 0, whose offset is the four zeros
    // that follow.
    out.U32(strings_.size() + 1);
    out.Zeros(4);
    for (const std::string& text : strings_) {
      out.U32(texts.size());
      texts.CString(text);
    }
    out.Bytes(texts.bytes());
    // The offset of the nodes, so it has to be taken before they are appended.
    out.Patch<uint32_t>(8, out.size());
    out.Bytes(nodes_.bytes());
    return out.Take();
  }

 private:
  static constexpr uint8_t kOneAttribute = 0x01;
  static constexpr uint8_t kText = 0x20;
  static constexpr uint8_t kArray = 0x70;
  static constexpr uint8_t kHasChildren = 0x80;
  static constexpr uint8_t kEndOfChildren = 0;

  void AddField(const std::string& name, const std::string& text) {
    BeginNode("field", kText, "name", name);
    String(text);
  }

  template <typename Number>
  void AddField(const std::string& name, Number number) {
    BeginNode("field", kArray, "name", name);
    // One element, then its size. Both number types take four bytes, so nothing here tells an
    // int32_t from a float.
    nodes_.U8(1);
    nodes_.U8(sizeof number);
    nodes_.Write(number);
  }

  void BeginNode(const std::string& name, uint8_t flags, const std::string& attribute,
                 const std::string& value) {
    String(name);
    nodes_.U8(flags | kOneAttribute);
    String(attribute);
    String(value);
  }

  // Writes the number of a text. For a new one the search ends at size + 1, which is the number it
  // gets when added. The digits are in base 128, lowest first, with the top bit set where another
  // follows: 300 becomes 172, 2.
  void String(const std::string& text) {
    size_t number = std::ranges::find(strings_, text) - strings_.begin() + 1;
    if (number > strings_.size()) strings_.push_back(text);
    for (; number >= 128; number /= 128) nodes_.U8(128 + number % 128);
    nodes_.U8(number);
  }

  std::vector<std::string> strings_;
  qor::BinaryWriter nodes_{std::endian::big};
};

Bytes TiledTexels(Image image, ResourceFormat format) {
  using enum xenos::TextureFormat;
  switch (format) {
    case ResourceFormat::kDxt1:
      return WriteTiledLevel(image, k_DXT1);
    case ResourceFormat::kDxt3:
      return WriteTiledLevel(image, k_DXT2_3);
    case ResourceFormat::kDxt5:
      return WriteTiledLevel(image, k_DXT4_5);
    case ResourceFormat::kArgb:
      // PackColor puts red lowest, so after this swap the big-endian word reads alpha, red, green,
      // blue.
      for (Vec4& texel : image.texels) std::swap(texel.x, texel.z);
      return WriteTiledLevel(image, k_8_8_8_8);
    case ResourceFormat::kAlpha:
      // k_8 stores red alone.
      for (Vec4& texel : image.texels) texel.x = texel.w;
      return WriteTiledLevel(image, k_8);
  }
  return {};
}

}  // namespace

Bytes WriteArchive(const std::vector<NamedFile>& entries, bool compressed) {
  qor::BinaryWriter names(std::endian::big), records(std::endian::big), data(std::endian::big);
  for (const auto& [name, bytes] : entries) {
    // The offsets are the sizes before this entry is appended: after a first file "a" of 10 bytes,
    // the second has name offset 2 and data offset 10. They count unpacked bytes, as the data is
    // compressed as a whole.
    for (const size_t word : {0ul, names.size(), 0ul, data.size(), bytes.size(), 0ul}) {
      records.U32(word);
    }
    names.CString(name);
    data.Bytes(bytes);
  }
  qor::BinaryWriter table(std::endian::big);
  table.Zeros(4);
  table.U32(names.size());
  table.Bytes(names.bytes());
  table.U32(entries.size());
  table.Bytes(records.bytes());
  const Bytes packed_table = Gzip(table.Take(), compressed ? Z_BEST_SPEED : Z_NO_COMPRESSION);

  qor::BinaryWriter out(std::endian::big);
  out.Text("PlBK");
  out.U32(packed_table.size());
  out.Bytes(packed_table);
  out.Bytes(compressed ? Gzip(data.Take()) : data.Take());
  return out.Take();
}

Bytes WriteDocument(const std::vector<Instance>& instances) {
  DocumentWriter writer;
  writer.AddPartition(instances);
  return writer.Finish();
}

Bytes WriteTexture(const Image& image, ResourceFormat format) {
  qor::BinaryWriter out(std::endian::big);
  out.Zeros(92);
  out.Patch(8, static_cast<uint32_t>(format));
  out.Patch(16, image.width);
  out.Patch(20, image.height);
  out.Bytes(TiledTexels(image, format));
  return out.Take();
}

Bytes WithResourcePrefix(Bytes resource) {
  const uint8_t prefix[64] = {'R', 'E', 'S'};
  resource.insert(resource.begin(), std::begin(prefix), std::end(prefix));
  return resource;
}

}  // namespace sample
