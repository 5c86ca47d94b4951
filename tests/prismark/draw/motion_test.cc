/*
 * Checks the rewriting of vertex shaders that makes them put out an object's previous and current
 * position, the pairing of draws with those of the frame before, and the changes that tick
 * blending and camera moves make to uploaded constants. Plain tests pass hand-made constants
 * straight to that code; the MotionDraws tests draw two frames on a device and read the vectors
 * back as pixels. State is carried between frames, so the place of each EndFrame decides what
 * counts as the previous frame. The last tests cover which draws are captured as terrain or
 * reported as models with lamps.
 */
#include <gmock/gmock.h>

#include <map>

#include "prismark/draw/notes/move_notes.h"
#include "prismark/draw/shaders/motion_outputs.h"
#include "prismark/draw/shaders/motion_vertex_shader.h"
#include "prismark/draw/shaders/spirv_naming.h"
#include "tests/support/draw_path/draw_rig.h"
#include "tests/support/spirv/modules.h"
#include "tests/support/wait.h"

namespace prismark {
namespace {

using namespace std::chrono_literals;
using namespace qor::graphics;
using testing::FloatNear;
using testing::Pointwise;

// A quarter turn of view, from 0.1 to 100, on an object that is moved by (x, y, z).
Mat4d Perspective(double x, double y = 0, double z = 10) {
  // The depth scale for planes at 0.1 and 100. The object's origin gets w = z and a depth of
  // kScale * (z - 0.1) / z, which is 0 at z = 0.1 and 1 at z = 100.
  constexpr double kScale = 100 / 99.9;
  return {1, 0, 0, x, 0, 1, 0, y, 0, 0, kScale, kScale * (z - 0.1), 0, 0, 1, z};
}

// The constants c0 and up.
struct Constants {
  // The matrix fills c0 to c3 and more follows from c4, so a test's first object constant is
  // values[4]. With by_columns the matrix is written transposed, and its x shift stands at [3][0]
  // instead of [0][3].
  explicit Constants(const Mat4d& matrix, std::vector<Float4> more = {}, bool by_columns = false)
      : values(4) {
    MatrixBlock{0, by_columns}.Write(matrix, values.data());
    values.insert(values.end(), more.begin(), more.end());
    for (size_t i = 0; i < values.size(); ++i) registers.push_back(i);
    upload = values;
  }
  VertexConstants view() const { return {values, registers}; }

  std::vector<Float4> values, upload;
  std::vector<uint8_t> registers;
};

TEST(SpirvRewriting, MotionShadersAreValidOrRefused) {
  const SpirvTranslatorConfig config{SpirvFeatures(true)};
  const std::string text =
      fmt::format("{}add r1, r1, c[8+a0]; log r2.x, c5.x\n{}", test::DrawRig::kFetchVertex,
                  test::DrawRig::kTransformVertex);
  for (const uint32_t type : {0, 9, 10}) {
    const auto module = test::TranslateVertexShader(
        config, text,
        SpirvModification::Vertex{.host_vertex_shader_type = Shader::HostVertexShaderType{type}});
    const spirv::Words motion = spirv::MakeMotionVertexShader(module.words, 30, 31);
    ASSERT_FALSE(motion.empty());
    EXPECT_TRUE(test::IsValidSpirv(spirv::PrepareForDiligent(motion)));
    // A shader that already has the motion outputs is refused with an empty result, even with
    // another location for the previous position.
    EXPECT_THAT(spirv::MakeMotionVertexShader(motion, 29, 31), testing::IsEmpty());
  }
  const auto old = test::TranslateVertexShader({SpirvFeatures(false)}, text);
  EXPECT_THAT(spirv::MakeMotionVertexShader(old.words, 30, 31), testing::IsEmpty());
}

// Three interpolators take locations 0 to 2; the position takes four built-in components.
TEST(SpirvRewriting, MotionOutputsGoBesideTheShadersOwnWithinTheDevicesLimits) {
  using Vertex = SpirvModification::Vertex;
  struct Case {
    Vertex key;
    spirv::InterfaceLimits limits;
    std::optional<spirv::MotionOutputs> expected;
  };
  // Three interpolators and two positions of four components each are 20 inputs to the fragment
  // stage; the four built-in ones raise the vertex stage's outputs to 24. The second case fits
  // exactly, and the two after it are one short on one side each.
  const Case cases[] = {
      {{.interpolator_mask = 0b111}, {128, 128}, spirv::MotionOutputs{3, 4}},
      {{.interpolator_mask = 0b111}, {24, 20}, spirv::MotionOutputs{3, 4}},
      {{.interpolator_mask = 0b111}, {23, 20}, std::nullopt},
      {{.interpolator_mask = 0b111}, {24, 19}, std::nullopt},
      // Clip distances are built-in components too.
      {{.interpolator_mask = 0b111, .user_clip_plane_count = 2},
       {26, 20},
       spirv::MotionOutputs{3, 4}},
      {{.interpolator_mask = 0b111, .user_clip_plane_count = 2}, {25, 20}, std::nullopt},
      // The point size takes the location after the interpolators.
      {{.interpolator_mask = 0b111, .output_point_parameters = 1},
       {128, 128},
       spirv::MotionOutputs{4, 5}},
      {{.interpolator_mask = 0}, {128, 128}, spirv::MotionOutputs{0, 1}},
  };
  const SpirvTranslatorConfig config{SpirvFeatures(true)};
  const std::string text =
      fmt::format("{}alloc interpolators; mov o0, r2; mov o1, r2; mov o2, r2\n{}",
                  test::DrawRig::kFetchVertex, test::DrawRig::kTransformVertex);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "limits " << c.limits.vertex_output_components << ", "
                                    << c.limits.fragment_input_components);
    const auto module = test::TranslateVertexShader(config, text, c.key);
    const std::optional<spirv::MotionOutputs> placed =
        spirv::PlaceMotionOutputs(module.words, c.limits);
    EXPECT_EQ(placed, c.expected);
    if (!placed) continue;
    const spirv::Words motion =
        spirv::MakeMotionVertexShader(module.words, placed->previous, placed->current);
    ASSERT_FALSE(motion.empty());
    EXPECT_TRUE(test::IsValidSpirv(spirv::PrepareForDiligent(motion)));
  }
}

TEST(SpirvRewriting, MotionOutputsFollowEveryLocationThatAnOutputTakes) {
  const auto module = test::CompileTestGlsl(test::GlslStage::kVertex, R"(
      layout(location = 0) out vec4 a;
      layout(location = 2) out vec2 b[3];
      layout(location = 5) out mat3 c;
      void main() { a = vec4(0); b[2] = vec2(0); c = mat3(0); gl_Position = vec4(0); })");
  // An array takes one location for each element and a matrix one for each column, so b has 2 to 4
  // and c has 5 to 7. The positions go after the highest, and the free location 1 is passed over.
  EXPECT_EQ(spirv::PlaceMotionOutputs(module.words, {128, 128}), (spirv::MotionOutputs{8, 9}));
}

TEST(SpirvRewriting, NamesReplaceOlderOnesAfterTheSource) {
  const auto module = test::CompileTestGlsl(
      test::GlslStage::kCompute,
      "layout(set = 1, binding = 2) buffer Old { uint word; } old; void main() { old.word = 1; }");
  const spirv::Words named =
      spirv::PrepareForDiligent(module.words, std::array{spirv::ResourceName{1, 2, false, "Name"}});
  EXPECT_TRUE(test::IsValidSpirv(named));
  std::vector<std::string_view> names;
  for (const spirv::Instruction& in : spirv::SplitInstructions(named)) {
    if (in.op() == spv::OpName) names.push_back(in.TextAt(2));
  }
  // The name comes twice, for the block's type and for its variable. The member's name is an
  // OpMemberName, so it is not collected.
  EXPECT_THAT(names, testing::UnorderedElementsAre("main", "Name", "Name"));
}

TEST(ObjectMotion, TellsInstancesApartByWhatTheViewDoesNotShare) {
  ObjectMotion motion;
  const auto match = [&](uint64_t key, double camera, float place) {
    return motion.Match(key, Constants(Perspective(camera), {{place, 0, 0, 0}}).view());
  };
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(match(1, 0, 10.0f * i).previous);
  motion.EndFrame();

  // The camera's jump of 500 is in both matrices, so c4 has to tell the instances apart. 32 lies 2
  // from the instance at 30 and at least 8 from the others; 10 is met exactly and counts as not
  // moved, although its matrix changed.
  const auto moved = match(1, 500, 32), still = match(1, 500, 10);
  EXPECT_TRUE(moved.moved);
  EXPECT_EQ(moved.previous[4][0], 30);
  EXPECT_FALSE(still.moved);
  EXPECT_EQ(still.previous[4][0], 10);
  // A key that the previous frame did not draw has no counterpart. Nor has a known key with
  // another set of constants: the second call lacks c4.
  EXPECT_FALSE(match(2, 500, 10).previous);
  EXPECT_FALSE(motion.Match(1, Constants(Perspective(500)).view()).previous);
  EXPECT_EQ(motion.TakeStats().ruled_out, 5);
}

// With 16 object constants the summary samples only the even ones, so a candidate's score can lie
// well below its distance; after the likeliest, candidates are tried in the previous frame's order.
TEST(ObjectMotion, OfEqualDistancesTheEarlierDrawOfThePreviousFrameWins) {
  ObjectMotion motion;
  const auto match = [&](uint64_t key, std::map<size_t, float> changes) {
    std::vector<Float4> objects(16);
    for (const auto& [entry, value] : changes) objects[entry][0] = value;
    return motion.Match(key, Constants(Perspective(0), objects).view());
  };
  // The distance adds the absolute differences of all constants, here 1 + 2 + 2 = 5, while the
  // score sees only the even entry 0.
  match(1, {{0, 1}, {5, 2}, {7, -2}});  // Distance 5, score 1.
  match(1, {{0, 5}});                   // Distance 5, score 5.
  match(1, {{1, 5}, {3, -5}});          // Distance 10, score 0.
  std::map<size_t, float> other;
  for (size_t entry = 0; entry < 16; ++entry) other[entry] = 99;
  match(2, other);
  motion.EndFrame();

  const ObjectMotion::Counterpart found = match(1, {});
  ASSERT_TRUE(found.previous);
  // An x of 1 names the first draw. The third has the best score but loses with 10 against 5, and
  // the second only equals that 5, which is not enough to replace it.
  EXPECT_EQ(found.previous[4][0], 1);
}

// With three object constants the summary samples each of them two or three times; its score
// stays below the distance all the same, so that the nearest candidate is never ruled out.
TEST(ObjectMotion, TheSummaryNeverRulesOutTheNearest) {
  ObjectMotion motion;
  const auto match = [&](uint64_t key, Float4 first, Float4 third) {
    return motion.Match(key, Constants(Perspective(0), {first, {}, third}).view());
  };
  // Were repeated samples simply added up, the nearer draw's 1 would come to 2 or 3, above this
  // draw's distance of 1.5, and the nearer one could be ruled out.
  match(1, {}, {1.5f, 0, 0, 0});  // Distance 1.5.
  match(1, {1, 0, 0, 0}, {});     // Distance 1.
  motion.Match(2, Constants(Perspective(0), {{99, 0, 0, 0}, {99, 0, 0, 0}, {99, 0, 0, 0}}).view());
  motion.EndFrame();

  const ObjectMotion::Counterpart found = match(1, {}, {});
  ASSERT_TRUE(found.previous);
  EXPECT_EQ(found.previous[4][0], 1);
}

// At a distance of 10, one unit is 3.2 pixels.
class MotionDraws : public testing::Test, protected test::DrawRig {
 protected:
  MotionDraws() : DrawRig({64, 64}) {
    VertexShader(fmt::format("add r1, r1, c4\n{}", kTransformVertex));
    DepthTest(xenos::CompareFunction::kLess);
    settings().main_view = settings().object_motion = settings().camera_vote = true;
  }

  // The id picks the vertex address, so draws with the same id are instances of one object. The
  // bend goes to c4 and leaves the matrix alone.
  void Object(uint32_t id, double x, double y, float bend = 0) {
    VertexMatrix(0, Perspective(x, y));
    VertexConstant(4, {bend, 0, 0, 0});
    Draw(PrimitiveType::kTriangleStrip,
         {{{-1, 1, 0, 1}}, {{1, 1, 0, 1}}, {{-1, -1, 0, 1}}, {{1, -1, 0, 1}}},
         kVertexAddress + 0x100 * id);
  }
  // Draws frames 0 and 1 until the motion pipeline is there; returns the second's motion draws.
  uint32_t TwoFrames(const std::function<void(int)>& scene) {
    uint32_t drawn = 0;
    EXPECT_TRUE(test::WaitUntil([&] {
      for (const int frame : {0, 1}) {
        // Ends the frame before, not this one. The second frame is therefore still open when
        // TwoFrames returns, and a test can draw more, run the pass again or read the frame's
        // counts.
        EndFrame();
        Clear();
        device.context()->ClearRenderTarget(motion_->target_view(), {});
        scene(frame);
        Mat4d camera;
        uint32_t votes, offers;
        path->TakeCameraVote(camera, votes, offers);
        drawn = path->DrawObjectMotion(motion_->target_view(), depth->target_view);
      }
      // This hands back the answer of the round before, so one more round follows the first that
      // drew anything, and the count comes from a round that had the pipeline from its start.
      return std::exchange(warm_, drawn != 0);
    }));
    return drawn;
  }
  Float4 MotionAt(double x, double y) {
    return gpu().ReadFloats(motion_).at(32 + 3.2 * x, 32 - 3.2 * y);
  }

  bool warm_ = false;
  gfx::Ref<gfx::Texture> motion_ = gpu().MakeTarget(64, 64, gfx::Format::RG16_FLOAT);
};

TEST_F(MotionDraws, OnlyWhatMovesOnItsOwnWritesItsVector) {
  const uint32_t drawn = TwoFrames([this](int frame) {
    const double camera = 0.5 * frame;
    // These ten move by the camera's 0.5 alone. They outnumber the other three draws, so their
    // step is taken for the camera's and the pass leaves them out.
    for (uint32_t i = 0; i < 10; ++i) Object(10 + i, camera - 7 + 1.5 * i, -7);
    // Two instances of one object, and one whose shape alone changes.
    Object(1, -5 + 1.25 * frame, 5);
    Object(1, 5, 5 + 0.625 * frame);
    Object(2, camera, 0, /*bend=*/0.25f + 0.75f * frame);
  });
  EXPECT_EQ(drawn, 3);
  // A vector leads from the current place back to the previous one, in pixels. A move of 1.25
  // units to the right is 1.25 * 3.2 = 4 pixels and gives -4; a rise of 0.625 units is 2 pixels
  // and gives +2, as rows count downward.
  EXPECT_THAT(MotionAt(-3.75, 5), Pointwise(FloatNear(0.02f), Float4{-4, 0, 0, 1}));
  EXPECT_THAT(MotionAt(5, 5.6), Pointwise(FloatNear(0.02f), Float4{0, 2, 0, 1}));
  // The camera's 0.5 and the bend's 0.75 make 1.25 units, so the vector holds the whole move and
  // not just the object's own share.
  EXPECT_THAT(MotionAt(1.5, 0), Pointwise(FloatNear(0.02f), Float4{-4, 0, 0, 1}));
  // One of the ten covers this pixel, yet it keeps the zeros of the clear.
  EXPECT_EQ(MotionAt(0, -7), (Float4{0, 0, 0, 1}));
  EXPECT_EQ(EndFrame().camera_moved, 10);
}

// The upscaler and the blur each draw the objects' motion in one frame.
TEST_F(MotionDraws, EveryPassOfTheFrameGetsTheObjectsUntilItsEnd) {
  const auto scene = [this](int frame) {
    for (uint32_t i = 0; i < 10; ++i) Object(10 + i, 0.5 * frame - 7 + 1.5 * i, -7);
    Object(1, -5 + 1.25 * frame, 5);
  };
  ASSERT_EQ(TwoFrames(scene), 1);
  // Wipes the first pass's vectors, so that the check below can be met only by the second pass.
  device.context()->ClearRenderTarget(motion_->target_view(), {});
  EXPECT_EQ(path->DrawObjectMotion(motion_->target_view(), depth->target_view), 1);
  EXPECT_THAT(MotionAt(-3.75, 5), Pointwise(FloatNear(0.02f), Float4{-4, 0, 0, 1}));
  EndFrame();
  EXPECT_EQ(path->DrawObjectMotion(motion_->target_view(), depth->target_view), 0);
}

TEST_F(MotionDraws, ThePassReadsThePositionsBesideTheShadersOwnOutputs) {
  VertexShader(
      fmt::format("add r1, r1, c4\n{}alloc interpolators; mov o0, r2; mov o1, r2; mov o2, r2",
                  kTransformVertex));
  PixelShader("add r0, r0, r1; add r0, r0, r2; alloc colors; mov oC0, r0");
  ASSERT_EQ(TwoFrames([this](int frame) {
              for (uint32_t i = 0; i < 10; ++i) Object(10 + i, 0.5 * frame - 7 + 1.5 * i, -7);
              Object(1, -5 + 1.25 * frame, 5);
            }),
            1);
  EXPECT_THAT(MotionAt(-3.75, 5), Pointwise(FloatNear(0.02f), Float4{-4, 0, 0, 1}));
}

TEST_F(MotionDraws, DrawAfterThePassHasItsOwnBooleans) {
  PixelShader("mov r0, c0; cexec b0; mov r0, c1; exec; alloc colors; mov oC0, r0");
  PixelConstant(1, {1, 0, 0, 1});
  settings().camera_vote = false;
  TwoFrames([this](int frame) {
    regs[regno::kBoolConstants.first] = 0;
    Object(1, 1 + frame, 0);
    regs[regno::kBoolConstants.first] = 1;
    Object(2, 0, 5);
  });
  // The register still holds the 1 set for object 2, and the pass ran in between with constants of
  // its own. Red, from c1, shows that this draw got the frame's booleans back; y = -5 is row 48.
  Object(3, 0, -5);
  EXPECT_EQ(Picture().at(32, 48), (test::Rgba8{255, 0, 0, 255}));
  // The second frame's two draws share a binding, and the pass has committed its own since.
  EXPECT_EQ(EndFrame().commits, 2);
}

TEST_F(MotionDraws, MainViewStartsAtTheFirstPerspectiveDrawAndVotesForItsProjection) {
  settings().main_view = false;
  settings().watch_view_start = settings().main_view_from_start = true;
  settings().collect_projections = true;
  settings().main_view_offset = {10, 0};
  for (int i = 0; i < 3; ++i) Object(1, 0, 0);
  // The quad reaches from 28.8 to 35.2 and covers the pixel centres of 29 to 34; the offset moves
  // it to 39. Had the first draw been left outside the main view, the area would begin at 29.
  EXPECT_EQ(test::DrawnArea(Picture()), (gfx::Rect{39, 29, 6, 6}));
  EXPECT_TRUE(path->TakeViewStart());
  GtaoProjection projection;
  DepthRange range;
  EXPECT_TRUE(path->TakeProjection(projection, range));
  // The object's distance is in both the depth and w, so it cancels out. The far plane hangs on
  // kScale - 1, about 0.001, where rounding weighs more, hence the wider tolerance.
  EXPECT_NEAR(projection.near_plane(), 0.1, 1e-4);
  EXPECT_NEAR(projection.far_plane(), 100, 0.1);
  EXPECT_FALSE(path->TakeProjection(projection, range));
}

class Ticks : public testing::Test {
 protected:
  // Where the object is drawn.
  float Place(double x, uint64_t key = 1) {
    Constants constants(Perspective(x));
    ticks_.TickInterpolate(key, 0, constants.view(), constants.upload.data());
    return constants.upload[0][3];
  }
  std::vector<float> Frames(std::vector<double> places, qor::Clock::duration frame = 10ms) {
    std::vector<float> drawn;
    for (const double x : places) {
      // Ending the last frame first leaves the final place's frame open, so that a further Place
      // is a second pass of the same frame.
      EndFrame(frame);
      drawn.push_back(Place(x));
    }
    return drawn;
  }
  void EndFrame(qor::Clock::duration frame = 10ms) {
    clock_.Advance(frame);
    ticks_.EndFrame();
  }

  test::ManualClock clock_;
  TickInterpolation ticks_;
};

TEST_F(Ticks, BlendLinearlyBetweenTheLastTwoTicks) {
  // The fourth frame sees the change to 11 and still draws 10. Each 10 ms after it adds 0.3, as a
  // tick lasts a thirtieth of a second; the fourth step would reach 1.2 and is held at 11.
  EXPECT_THAT(Frames({10, 10, 10, 11, 11, 11, 11, 11}),
              Pointwise(FloatNear(1e-4f), {10.f, 10.f, 10.f, 10.f, 10.3f, 10.6f, 10.9f, 11.f}));
  EXPECT_EQ(ticks_.refused(TickInterpolation::kNew), 3);
  EXPECT_EQ(ticks_.refused(TickInterpolation::kStill), 1);
  // The 50 ms since the last tick carry half a tick over, and a second pass repeats the first.
  EXPECT_NEAR(Frames({12})[0], 11.5, 1e-4);
  EXPECT_NEAR(Place(12), 11.5, 1e-4);
}

TEST_F(Ticks, EachRefusalDrawsTheGamesValue) {
  using enum TickInterpolation::Reason;
  const std::tuple<std::vector<double>, qor::Clock::duration, TickInterpolation::Reason> cases[] = {
      {{10, 10.5, 11}, 10ms, kEveryFrame},
      {{10, 10, 11}, 26ms, kLowFrameRate},
      {{10, 10, 11, 11, 11}, 20ms, kLate},
      {{10, 10, 30}, 10ms, kJump}};
  // The cases share ticks_ and the key, so the counts run on, and each case looks for a reason of
  // its own. The extra EndFrame leaves one frame without a draw between two cases.
  for (const auto& [places, frame, reason] : cases) {
    EndFrame();
    EXPECT_EQ(Frames(places, frame).back(), places.back());
    EXPECT_GT(ticks_.refused(reason), 0) << reason;
  }
}

TEST_F(Ticks, NewcomerGetsTheCamerasBlend) {
  for (const double camera : {0, 0, 0, 1, 1}) {
    EndFrame();
    for (uint64_t key = 0; key < 50; ++key) Place(20 + key + camera, key);
  }
  // The frame is 10 ms after the camera's step of 1, so the fifty objects are drawn 0.7 short of
  // it. Key 99 has no earlier place and takes the same shift: 6 - 0.7 = 5.3.
  EXPECT_NEAR(Place(5 + 1, 99), 5.3, 1e-2);
}

constexpr std::array<float, 16> kStepRight{1, 0, 0, 0.25f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// However long the frames take, a move holds for the frame that noted it and the next.
TEST(CameraMoves, CarryTheFollowedModelAtTheEyeForItsFrameAndTheNext) {
  test::ManualClock clock;
  CameraMoves moves;
  // The model stands at (100, 0, 0), 2 before the eye, and is twice its own size.
  const float eye[] = {100, 0, -4}, elsewhere[] = {100, 0, -3};
  const auto note = [&moves](const float* at, float followed_x) {
    const float followed[] = {followed_x, 0, 0};
    moves.NoteAttachedMove(AttachedCameraMoveOf(at, kStepRight.data(), followed));
  };
  const auto moved = [&moves] {
    // Here w is the model's z plus 2, which puts the eye at -2 in the model and, at twice its
    // size, at -4 in the world. So eye fits this draw and elsewhere does not.
    Constants constants(Perspective(0, 0, 2), {{2, 0, 0, 100}, {0, 2, 0, 0}, {0, 0, 2, 0}});
    moves.MoveAttached(constants.view(), constants.upload.data());
    return std::pair{constants.upload[0][3], constants.upload[4][3]};
  };
  // The world matrix takes the step of 0.25 as it is. The projection works in the model's units,
  // which are twice as large, and takes 0.25 / 2 = 0.125.
  const std::pair unmoved(0.0f, 100.0f), carried(0.125f, 100.25f);
  EXPECT_EQ(moved(), unmoved);
  // The first move follows a place 2 units from the model, and the second belongs to another eye.
  // Neither is applied, but both are on record.
  note(eye, 102);
  note(elsewhere, 100);
  EXPECT_EQ(moved(), unmoved);
  EXPECT_TRUE(moves.AnyRecorded());

  note(eye, 100);
  EXPECT_EQ(moved(), carried);
  clock.Advance(1h);
  moves.EndFrame();
  EXPECT_EQ(moved(), carried);
  moves.EndFrame();
  EXPECT_EQ(moved(), unmoved);
  EXPECT_FALSE(moves.AnyRecorded());

  // The ring keeps the last 16: a fitting move pushed out by 16 later ones is gone.
  note(eye, 100);
  for (int i = 0; i < 16; ++i) note(elsewhere, 100);
  EXPECT_EQ(moved(), unmoved);
}

// However long the frames take, the move holds for the frame that noted it and the next.
TEST(CameraMoves, MoveOnlyTheWeaponsProjectionInViewSpaceForItsFrameAndTheNext) {
  test::ManualClock clock;
  CameraMoves moves;
  const auto moved = [&moves] {
    Mat4d wide = Perspective(0);
    // The y scale stays 1, which fits 90 degrees, as 1 / tan(45) = 1, but not 60, which gives
    // 1.73. The step is scaled by x: 0.25 * 0.5 = 0.125.
    wide[0] = 0.5;
    Constants constants(wide, {}, /*by_columns=*/true);
    moves.MoveWeaponLayer(constants.view(), constants.upload.data());
    return constants.upload[3][0];
  };
  moves.NoteWeaponLayerMove(WeaponLayerMoveOf(kStepRight.data(), 60));
  EXPECT_EQ(moved(), 0);
  moves.NoteWeaponLayerMove(WeaponLayerMoveOf(kStepRight.data(), 90));
  EXPECT_NEAR(moved(), 0.125, 1e-5);
  clock.Advance(1h);
  moves.EndFrame();
  EXPECT_NEAR(moved(), 0.125, 1e-5);
  moves.EndFrame();
  EXPECT_EQ(moved(), 0);

  // No move ends it at once.
  moves.NoteWeaponLayerMove(WeaponLayerMoveOf(kStepRight.data(), 90));
  moves.NoteWeaponLayerMove(WeaponLayerMoveOf(nullptr, 90));
  EXPECT_EQ(moved(), 0);
}

TEST(CameraMoves, TheWeaponsFieldOfViewIsClampedBeforeItsScale) {
  EXPECT_FALSE(WeaponLayerMoveOf(nullptr, 90).on);
  // The scale is 1 over the tangent of half the angle. Unclamped, 0 degrees would divide by zero
  // and 200 would turn the scale negative.
  EXPECT_FLOAT_EQ(WeaponLayerMoveOf(kStepRight.data(), 90).py, 1);
  EXPECT_FLOAT_EQ(WeaponLayerMoveOf(kStepRight.data(), 200).py,
                  WeaponLayerMoveOf(kStepRight.data(), 170).py);
  EXPECT_FLOAT_EQ(WeaponLayerMoveOf(kStepRight.data(), 0).py,
                  WeaponLayerMoveOf(kStepRight.data(), 1).py);
}

TEST(SceneCapture, TerrainNeedsALargeHeightmapThatExists) {
  test::DrawRig rig;
  TerrainFrame terrain;
  rig.settings().terrain = &terrain;
  rig.DepthTest(xenos::CompareFunction::kLessEqual);
  rig.VertexShader(
      "tfetch2D r3, r2.xy, tf1, UseComputedLOD=false; add r1.z, r1, r3.x; alloc position; "
      "mov oPos, r1");
  const auto draw = [&](uint32_t address, uint32_t width) {
    rig.BindTexture(rig.Texture2D(address, width, 4, xenos::TextureFormat::k_16), 1);
    rig.VertexConstant(20, {static_cast<float>(width)});
    EXPECT_TRUE(rig.Fill());
    return terrain.captured;
  };
  EXPECT_FALSE(draw(0x100000, 1023));
  // 2048 by 4 texels of two bytes need 16 KB, but only 4 KB are left from this address to the end
  // of memory at 0x20000000.
  EXPECT_FALSE(draw(0x1FFFF000, 2048));
  EXPECT_TRUE(draw(0x100000, 1024));
  // Another depth scale opens a second partition, where the next draw is counted. The capture
  // itself stays with the first heightmap that fitted, so c20 still holds 1024 afterwards.
  rig.regs.Set(regno::PA_CL_VPORT_ZSCALE, 0.5f);
  draw(0x100000, 2048);
  EXPECT_EQ(terrain.c20[0], 1024);
  EXPECT_EQ(terrain.heightmap->format(), gfx::Format::R16_UNORM);
  EXPECT_EQ(terrain.depth_function, gfx::CompareFunction::kLessEqual);
  EXPECT_EQ(terrain.terrain_draws, 3);
  EXPECT_EQ(terrain.partition_count, 2);
  EXPECT_EQ(terrain.partitions[0].draws, 2);
}

TEST(SceneCapture, ModelsWithLampsNeedTheirCountAndARigidMatrix) {
  static std::vector<double> reported;
  // A key is the draw's count and the first of the three constants that hold the matrix's rows.
  const NightModelKey models[] = {{36, 10}, {12, 254}};
  const ModelLampWatch watch{models, [](uint32_t, const Mat4d& m) { reported.push_back(m[3]); }};
  const auto regs = std::make_unique<RegisterFile>();
  // With 1 the rows are a quarter turn and a move of 7; with 1.1 one axis is stretched and the
  // matrix is not rigid. Nothing is written at c254, and no key has a count of 6, so one report
  // remains.
  for (const float scale : {1.0f, 1.1f}) {
    regs->Set(regno::FloatConstant(10),
              std::array<Float4, 3>{{{0, scale, 0, 7}, {-1, 0, 0, 0}, {0, 0, 1, 0}}});
    for (const uint32_t count : {36, 12, 6}) watch.Offer(count, *regs, {});
  }
  EXPECT_EQ(reported, std::vector{7.0});
}

}  // namespace
}  // namespace prismark
