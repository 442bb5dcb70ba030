// The excellent-list replies: the homework rank list and the study plan's excellent list.
#include "client/server/study_plan.h"
#include "client/popups/score_rank_data.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::uint8_t choice = in.byte() % 2;
  const std::string rest = in.rest();
  if (choice == 0) {
    std::vector<RankEntry> list;
    RankEntry own;
    if (!ParseRankReply(rest, "1001", 80.0f, list, own) && (!list.empty() || !own.accountId.empty())) __builtin_trap();
  } else {
    std::vector<SPExcellentItem> list;
    if (!ParseExcellentReply(rest, list) && !list.empty()) __builtin_trap();
  }
  return 0;
}
