#pragma once

namespace qor {

// Several lambdas as one overloaded function, for `std::visit`.
template <typename... Functions>
struct Overloaded : Functions... {
  using Functions::operator()...;
};

}  // namespace qor
