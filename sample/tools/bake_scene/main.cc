// Makes scene.bin: every texture and mesh that the title draws.

#include <fmt/core.h>

#include <algorithm>

#include "qor/base/file.h"
#include "sample/tools/bake_scene/models.h"
#include "sample/tools/bake_scene/pack_writer.h"
#include "sample/tools/bake_scene/pictures.h"
#include "sample/tools/bake_scene/scenery.h"
#include "sample/tools/bake_scene/terrain.h"

namespace sample {
namespace {

using enum xenos::TextureFormat;
using enum xenos::TextureSwizzle;

constexpr xenos::ClampMode kRepeat = xenos::ClampMode::kRepeat;
// The host forces anisotropic filtering on textures with mips and linear filters, and that makes a
// software driver ten times slower. What covers much of the screen does without one or the other.
constexpr xenos::TextureFilter kPoint = xenos::TextureFilter::kPoint;

void AddPicture(PackWriter& pack, TextureId id, const TextureStyle& style, const Image& image) {
  // Passes the image as a list of one layer, which gives the texture a depth of 1.
  pack.AddTexture(id, style, {&image, 1});
}

void AddWithMips(PackWriter& pack, TextureId id, const TextureStyle& style, const Image& image) {
  pack.AddTexture(id, style, {&image, 1}, MakeMips(image));
}

// The scenery gets the shadows of the hills, and the ground those of the scenery too.
void AddIsland(PackWriter& pack) {
  const Terrain terrain;
  Scenery scenery = MakeScenery();
  SunMap sun;
  // The order matters from here on: hills go into the sun map, scenery vertices read it, and
  // scenery triangles join it afterwards. Adding the triangles sooner would let the scenery shade
  // itself.
  terrain.CastShadows(sun);
  for (uint32_t patch = 0; patch < kPatchCount; ++patch) {
    Mesh& mesh = scenery.patches[patch];
    for (Mesh::Vertex& vertex : mesh.vertices) {
      // Samples 2 units above the vertex, so that the foot of an object is not judged right at the
      // ground it stands on. AddMesh stores the result with the colour, so it has to be set before
      // that call.
      vertex.sunlight = sun.Sunlight(vertex.position + Vec3{0, 2, 0});
    }
    pack.index().patches[patch] = {terrain.PatchBounds(patch), pack.AddMesh(mesh)};
  }
  for (const Mesh& mesh : scenery.patches) {
    const auto corner = [&](size_t i) { return mesh.vertices[mesh.indexes[i]].position; };
    for (size_t i = 0; i < mesh.indexes.size(); i += 3) {
      sun.AddTriangle(corner(i), corner(i + 1), corner(i + 2));
    }
  }
  std::ranges::copy(scenery.lamps, pack.index().lamps);

  // Needs the finished sun map, with hills and scenery in it. The minimap is then derived from
  // this same picture.
  const Image ground = terrain.PaintGround(sun);
  AddPicture(pack, TextureId::kHeights, {.format = k_16}, terrain.PaintHeights());
  AddPicture(pack, TextureId::kGround, {}, ground);
  AddPicture(pack, TextureId::kMinimap, {.format = k_DXT1}, terrain.PaintMinimap(ground));
}

void AddModels(PackWriter& pack) {
  constexpr std::pair<MeshId, void (*)(const Pen&)> kModels[] = {
      {MeshId::kVehicle, DrawVehicle}, {MeshId::kVehicleGun, DrawVehicleGun},
      {MeshId::kPlane, DrawPlane},     {MeshId::kPropeller, DrawPropeller},
      {MeshId::kBoat, DrawBoat},       {MeshId::kSoldier, DrawSoldier},
      {MeshId::kWeapon, DrawWeapon}};
  for (const auto& [id, draw] : kModels) {
    Mesh mesh;
    // The pen only points at the mesh, which therefore has to outlive the call and is complete
    // once it returns.
    draw(Pen(mesh));
    pack.index().meshes[static_cast<size_t>(id)] = pack.AddMesh(mesh);
  }
  // The grid has a vertex layout of its own, so it does not pass through a Mesh or a pen.
  pack.index().meshes[static_cast<size_t>(MeshId::kPatchGrid)] = pack.AddPatchGrid();
}

void AddPictures(PackWriter& pack, const Image& font, const Image& prompts) {
  AddWithMips(pack, TextureId::kGrain, {.clamp = kRepeat, .min_filter = kPoint, .lod_bias = -1},
              PaintGrain());
  AddPicture(pack, TextureId::kClouds, {.format = k_16, .clamp = kRepeat}, PaintClouds());
  // The single stored channel is read as alpha and the colour is fixed at 1, so glyphs come out
  // white with their coverage as opacity.
  AddWithMips(pack, TextureId::kFont,
              {.format = k_8, .swizzle = MakeTextureSwizzle(k1, k1, k1, kX), .lod_bias = -0.5f},
              font);
  AddWithMips(pack, TextureId::kCrosshair, {}, PaintCrosshair());
  // Swaps the first and third channels when the texture is read; the second and the alpha stay in
  // place.
  AddPicture(pack, TextureId::kPrompts, {.swizzle = MakeTextureSwizzle(kZ, kY, kX, kW)}, prompts);
  AddPicture(pack, TextureId::kIcons, {.swizzle = MakeTextureSwizzle(kZ, kY, kX, kW)},
             PaintIcons());
  AddPicture(pack, TextureId::kHalo, {.format = k_8, .swizzle = MakeTextureSwizzle(kX, kX, kX, kX)},
             PaintHalo());

  const Image waves = PaintWaves();
  // The smaller levels are made from the unconverted picture and then converted one by one, so
  // that they match the base level under the signed fetch.
  std::vector<Image> wave_mips = MakeMips(waves);
  std::ranges::transform(wave_mips, wave_mips.begin(), ToSignedBytes);
  pack.AddTexture(TextureId::kWaves,
                  {.clamp = kRepeat, .sign = xenos::TextureSign::kSigned, .min_filter = kPoint},
                  std::array{ToSignedBytes(waves)}, wave_mips);
}

void AddTestPictures(PackWriter& pack) {
  std::vector<Image> layers, levels;
  for (uint32_t i = 0; i < xenos::kCubeFaceCount; ++i) layers.push_back(PaintSwatch(i, 32));
  // Sides of 64, 32, 16, 8 and 4: the first is the base level and the other four become its mips.
  for (uint32_t i = 0; i < 5; ++i) levels.push_back(PaintSwatch(i, 64 >> i));
  AddPicture(pack, TextureId::kLattice, {.format = k_DXT4_5}, PaintLattice());
  pack.AddTexture(TextureId::kCube, {.dimension = xenos::DataDimension::kCube}, layers);
  // Reuses the first cube faces as slices, so kTextureTileDepth must not exceed the number of
  // faces.
  pack.AddTexture(TextureId::kVolume, {.dimension = xenos::DataDimension::k3D},
                  std::span(layers).first(xenos::kTextureTileDepth));
  pack.AddTexture(TextureId::kLevels, {.mip_filter = kPoint}, std::span(levels).first(1),
                  std::span(levels).subspan(1));
}

int Fail(std::string_view message, std::string_view subject = {}) {
  // Returns the exit code too, so that a caller can report and leave in one statement.
  fmt::print(stderr, "bake_scene: error: {}{}\n", message, subject);
  return 1;
}

int Bake(const char* font_path, const std::filesystem::path& output) {
  PackWriter pack;
  const auto font_file = qor::ReadFile(font_path);
  // PaintFont also fills the glyph advances in the pack's index. A file that cannot be read leaves
  // both pictures empty and ends in the same error as one that cannot be painted.
  const auto font = font_file ? PaintFont(*font_file, pack.index().glyph_advances) : std::nullopt;
  const auto prompts = font_file ? PaintPrompts(*font_file) : std::nullopt;
  if (!font || !prompts) return Fail("cannot read the font ", font_path);
  AddIsland(pack);
  AddModels(pack);
  AddPictures(pack, *font, *prompts);
  AddTestPictures(pack);
  // The pack is assembled only once the folder exists, and Finish uses it up, so nothing may be
  // added after this.
  const bool written = qor::CreateFolders(output.parent_path()) &&
                       qor::WriteFileAtomic(output, std::move(pack).Finish());
  return written ? 0 : Fail("cannot write ", output.string());
}

}  // namespace
}  // namespace sample

int main(int argc, char** argv) {
  return argc == 3 ? sample::Bake(argv[1], argv[2]) : sample::Fail("usage: bake_scene FONT OUTPUT");
}
