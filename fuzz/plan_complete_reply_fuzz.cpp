// The study plan's class figures reply of the service.
#include "client/server/study_plan.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const int flag = in.byte() % 2;
  const std::string text = in.rest();
  int completed = -1, classSize = -1, excellent = -1;
  const bool ok = ParsePlanCompleteReply(text, flag, completed, classSize, excellent);
  // Only the count asked for changes; a failure changes nothing.
  if ((flag == 1 ? completed : excellent) != -1) __builtin_trap();
  if (!ok && (completed != -1 || classSize != -1 || excellent != -1)) __builtin_trap();
  return 0;
}
