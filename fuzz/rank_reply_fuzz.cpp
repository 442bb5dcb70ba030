// The excellent-list replies: the homework rank list and the study plan's excellent list.
#include "client/ui/popups/score_rank_data.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::uint8_t choice = in.byte() % 2;
  const std::string rest = in.rest();
  std::vector<RankEntry> list;
  if (choice == 0) {
    RankEntry own;
    if (!ParseRankReply(rest, "1001", 80.0f, list, own) && (!list.empty() || !own.accountId.empty())) __builtin_trap();
  } else {
    if (!ParseExcellentReply(rest, list) && !list.empty()) __builtin_trap();
  }
  return 0;
}
