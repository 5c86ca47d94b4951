#include "varnok/online/text_filter/text_filter.h"

#include "varnok/online/text_filter/matcher.h"

namespace varnok::text_filter {
namespace {

const detail::Matcher& ShippedMatcher() {
  // Never destroyed: the chat's thread may still filter during exit.
  static const auto* matcher = new detail::Matcher(detail::ShippedWordLists());
  return *matcher;
}

}  // namespace

bool NameAllowed(std::string_view name) { return ShippedMatcher().NameAllowed(name); }

std::string Censor(std::string_view text) { return ShippedMatcher().Censor(text); }

}  // namespace varnok::text_filter
