#pragma once

// The beginning of a guest pixel shader; backend/fragment_completion.h has its end.

#include <cstdint>

#include "qor/graphics/spirv/context.h"

namespace qor::graphics::spirv {

// Whether the host tests depth and stencil before the shader runs.
bool UsesEarlyFragmentTests(const Context& ctx);
// Whether the alpha test and alpha to coverage apply.
bool TestsColor0(const Context& ctx);
// Whether the depth output is reduced to the precision of the guest's 20e4 format.
bool ConvertsDepth(const Context& ctx);
// The register that receives the generated parameters, or Shader::kNoParamGenInterpolator.
uint32_t GetPsParamGenInterpolator(const Context& ctx);
// The colour targets that the shader writes into outputs of the host's render targets.
uint32_t GetColorOutputs(const Context& ctx);
// Function variables, zeroed, in which the shader leaves the colour of `targets`.
void DeclareColorVariables(Context& ctx, uint32_t targets);

// The stage's inputs and outputs. Inputs have the locations of the vertex shader's outputs.
void StartFragmentShaderBeforeMain(Context& ctx);
void StartFragmentShaderInMain(Context& ctx);

// Lets the module use OpDemoteToHelperInvocation and OpIsHelperInvocation.
void EnableDemote(Context& ctx);

}  // namespace qor::graphics::spirv
