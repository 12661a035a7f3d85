// The JSON reader: every read stops inside the text, a value deeper than the limit is refused,
// and the locale-independent number reader never reads past what it is given.
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "settings/json.h"

using namespace tovrik::launcher;
using tovrik::fuzz::require;

namespace {

int depthOf(const JsonValue& value) {
  int deepest = 0;
  for (const JsonValue& item : value.items) deepest = std::max(deepest, 1 + depthOf(item));
  for (const auto& [key, member] : value.members) deepest = std::max(deepest, 1 + depthOf(member));
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = tovrik::fuzz::textOf(data, size);
  JsonReader reader(text);
  JsonValue value;
  const bool read = reader.parseValue(value, 0);
  require(reader.position() <= size, "the reader's position left the text");
  if (read) require(depthOf(value) <= JsonReader::kMaxDepth, "a value nested deeper than the limit was read");

  // Members are looked up by key whatever the kind.
  for (const auto& [key, member] : value.members) {
    require(findMember(value, key) == &member, "a member is not found by its own key");
    require(findMember(value, key, member.kind) == &member, "a member is not found by its own key and kind");
  }

  double number = 0;
  const std::size_t used = readCNumber(text, number);
  require(used <= size, "the number reader read past its text");
  return 0;
}
