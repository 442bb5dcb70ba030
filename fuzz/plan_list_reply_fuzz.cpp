// The study plan list reply of the service, read into plan records.
#include "client/server/study_plan.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const int status = in.byte() % 3;
  const std::string text = in.rest();
  SPListReply reply;
  reply.count = -7;
  const bool ok = ParsePlanListReply(text, status, 80.0, reply);
  if (!ok && (reply.count != -7 || !reply.plans.empty())) __builtin_trap();  // a failure leaves the reply
  std::int64_t smallest = 0;
  bool first = true;
  for (const SPStruct& plan : reply.plans) {
    // The flags follow the counts, and the smallest end is the reply's.
    if (plan.is_complete != (plan.complete_count == plan.homework_count)) __builtin_trap();
    if (plan.not_started != (plan.complete_count == 0)) __builtin_trap();
    if (plan.is_excellent && !plan.is_complete) __builtin_trap();
    if (plan.list_status != status || plan.class_id != reply.class_id) __builtin_trap();
    if (first || plan.end < smallest) smallest = plan.end;
    first = false;
  }
  if (ok && reply.min_end != smallest) __builtin_trap();
  // The cache takes any reply.
  SPCache cache;
  cache.ApplyListReply(reply, status);
  return 0;
}
