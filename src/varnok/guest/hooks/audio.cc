// Applies the master volume to all that the game plays.
#include "qor/kernel/abi/devices.h"
#include "qor/ppc/hook.h"
#include "varnok/guest/hooks/forward.h"
#include "varnok/guest/options.h"

namespace varnok {

QOR_DEFINE_IMPORT(XAudioSubmitRenderDriverFrame) {
  PPCFunc* const submit = QOR_RUNTIME_IMPORT(XAudioSubmitRenderDriverFrame);
  const float gain = GameAudioGain();
  if (gain == 1) return submit(ctx, base);
  auto frame = Load(qor::kernel::Ptr<const qor::kernel::AudioFrame>(ctx.r3.u32));
  if (!frame) return submit(ctx, base);
  for (auto& sample : frame->samples) sample = sample * gain;
  ForwardWithRecord(ctx, base, submit, &PPCContext::r3, *frame);
}

}  // namespace varnok
