#version 450

#include "upscaler_common.glsl"

layout(location = 0) out float out_depth;

void main() { out_depth = SceneDepth(); }
