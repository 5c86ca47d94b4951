/*
 * Feeds the built-in GLSL texts to the compiler and adds up the failures. The exported functions
 * each hand a list of names, stages and texts to one counting helper, and the widest of them adds
 * its own list to the results of the other two and logs the sum.
 */
#include "prismark/post/shader_test.h"

#include "prismark/gfx/glsl.h"
#include "prismark/gfx/pass.h"
#include "prismark/post/shaders.h"
#include "qor/logging/log.h"

namespace prismark {
namespace {

struct ShaderText {
  const char* name;
  GlslStage stage;
  std::string_view text;
};

// An empty result from the compiler counts as a failure. The loop carries on after one, so a
// single run reports each broken shader.
int CountFailures(std::initializer_list<ShaderText> shaders) {
  int failures = 0;
  for (const auto& [name, stage, text] : shaders)
    failures += CompileGlsl(stage, text, name).empty();
  return failures;
}

}  // namespace

int TestTaaShaders() {
  return CountFailures({{"TAA VS", GlslStage::Vertex, gfx::FullScreenVertexGlsl()},
                        {"TAA PS", GlslStage::Pixel, kTaaFrag}});
}

int TestMotionBlurShaders() {
  return CountFailures({{"motion blur VS", GlslStage::Vertex, gfx::FullScreenVertexGlsl()},
                        {"motion blur velocity PS", GlslStage::Pixel, kMotionBlurVelocityFrag},
                        {"motion blur PS", GlslStage::Pixel, kMotionBlurFrag}});
}

int TestUtilityShaders() {
  const int failures = TestTaaShaders() + TestMotionBlurShaders() +
                       CountFailures({{"CMAA edges", GlslStage::Compute, kCmaaEdgesComp},
                                      {"CMAA arguments", GlslStage::Compute, kCmaaArgumentsComp},
                                      {"CMAA candidates", GlslStage::Compute, kCmaaCandidatesComp},
                                      {"CMAA apply", GlslStage::Compute, kCmaaApplyComp},
                                      {"CMAA output", GlslStage::Pixel, kCmaaOutputFrag}});
  // The 10 is written by hand: two for TAA, three for motion blur and five for CMAA. It has to
  // change along with the lists.
  QOR_LOG_INFO("[prismark] shader self-test: {} of 10 failed", failures);
  return failures;
}

}  // namespace prismark
