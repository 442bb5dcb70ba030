// The engine batch test's data file (a JSON array of tasks).
#include "client/scoring/engine_batch.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = vekfuzz::WriteInput("tasks.json", std::string(reinterpret_cast<const char*>(data), size));
  std::optional<std::vector<BatchTask>> tasks = ParseBatchFile(path.c_str());
  if (tasks) {
    for (const BatchTask& t : *tasks) {
      if (t.taskId.IsEmpty()) __builtin_trap();  // every task has an id
      if (t.region == "null" || t.category == "read_chapter_special") __builtin_trap();
    }
  }
  return 0;
}
