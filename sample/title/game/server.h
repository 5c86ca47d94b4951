#pragma once

namespace sample {

// A dedicated server: it plays empty rounds, and answers each datagram with the same data.
[[noreturn]] void RunServer();

}  // namespace sample
