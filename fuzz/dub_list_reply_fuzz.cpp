// The "m/dub/list" reply body: total count, the works and their score records.
#include <string>

#include "client/practice/dub/dub_util.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::string body = in.rest();
  DubGroup group;
  group.total_count = -7;
  const bool read = DubUtil::ParseDubList(body, group);
  // A refused body leaves the list untouched.
  if (!read && (group.total_count != -7 || !group.items.empty())) __builtin_trap();
  for (const auto& item : group.items) {
    if (!item) __builtin_trap();
  }
  return 0;
}
