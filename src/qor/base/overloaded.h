#pragma once

namespace qor {

// Several lambdas as one overloaded function, for `std::visit`.
template <typename... Functions>
struct Overloaded : Functions... {
  using Functions::operator()...;
};
// Compilers without deduction for aggregates need the guide.
template <typename... Functions>
Overloaded(Functions...) -> Overloaded<Functions...>;

}  // namespace qor
