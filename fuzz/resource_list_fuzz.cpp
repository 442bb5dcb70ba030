// The student's resource list from the service and the engine list of its rows.
#include "client/db/resource_util.h"
#include "client/server/resource_list.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = vekfuzz::Input(data, size).rest();
  std::vector<ResourceListEntry> entries;
  if (!CResourceUtil::ParseResourceList(CString(text.c_str()), entries)) return 0;
  for (const ResourceListEntry& entry : entries) {
    const CString engine = CResourceUtil::EngineTypeOf(entry.row.EngineType, "read");
    if (engine != "RidiruVI" && engine != "EnginePEXA") __builtin_trap();
  }
  return 0;
}
