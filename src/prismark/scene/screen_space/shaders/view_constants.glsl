// The first member of both effects' constant blocks.
struct GTAOConstants {
  ivec2 ViewportSize;  // Of the working images, with their padding.
  vec2 ViewportPixelSize;
  vec2 DepthUnpackConsts;
  vec2 CameraTanHalfFOV;
  vec2 NDCToViewMul;
  vec2 NDCToViewAdd;
  vec2 NDCToViewMul_x_PixelSize;
  float EffectRadius;
  float EffectFalloffRange;
  float RadiusMultiplier;
  float Padding0;
  float FinalValuePower;
  float DenoiseBlurBeta;
  float SampleDistributionPower;
  float ThinOccluderCompensation;
  float DepthMIPSamplingOffset;
  int NoiseIndex;
};
