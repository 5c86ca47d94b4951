/*
 * Splits a version text into its dotted numbers and an optional pre-release number. The numbers
 * decide the order, and the pre-release counts only when they are equal.
 */
#include "varnok/update/version_order.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "qor/base/text.h"

namespace varnok::update {
namespace {

struct Version {
  std::vector<int32_t> numbers;
  std::optional<int32_t> pre_release;
};

Version VersionParts(std::string_view text) {
  text = WithoutVersionMark(text);
  Version version;
  if (const size_t dash = text.find('-'); dash != text.npos) {
    // For "0.4.7-rc2" this finds the 2. For a pre-release without a digit it stops at the text's
    // end, as substr would throw on npos.
    const size_t digit = std::min(text.find_first_of("0123456789", dash), text.size());
    version.pre_release = qor::LeadingInteger<int32_t>(text.substr(digit));
    text = text.substr(0, dash);
  }
  for (const std::string_view part : qor::Split(text, '.')) {
    version.numbers.push_back(qor::LeadingInteger<int32_t>(part));
  }
  return version;
}

}  // namespace

std::string_view WithoutVersionMark(std::string_view version) {
  // The test serves as the count: true drops one character, false none.
  return version.substr(version.starts_with('v') || version.starts_with('V'));
}

bool IsNewerVersion(std::string_view a, std::string_view b) {
  Version first = VersionParts(a), second = VersionParts(b);
  const size_t length = std::max(first.numbers.size(), second.numbers.size());
  // Makes "0.4" equal to "0.4.0"; otherwise the longer list would win.
  first.numbers.resize(length);
  second.numbers.resize(length);
  if (first.numbers != second.numbers) return first.numbers > second.numbers;
  // With equal numbers, "0.4.7" and "0.4.7-rc3" are both newer than "0.4.7-rc2", but nothing is
  // newer than an equal release.
  return second.pre_release && (!first.pre_release || *first.pre_release > *second.pre_release);
}

}  // namespace varnok::update
