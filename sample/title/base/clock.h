#pragma once

namespace sample {

// Since the first call.
double Seconds();

}  // namespace sample
