// The scoring replies of the follow-reading practice page (WM_COPYDATA JSON): the member reader
// and the verdict (acceptance codes against the reject threshold, the result XML of the
// sentence, the adjustment). First byte: the threshold; the rest: the reply text.
#include "client/practice/follow/follow_sentence_scoring.h"
#include "client/scoring/engine_host_watch.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static EngineHostWatch watch;  // the reader tells it of each reply read
  vekfuzz::Input in(data, size);
  const double threshold = (in.byte() % 7) - 0.5;  // also outside 0..5
  const std::string text = in.rest();
  FollowReply reply;
  if (!ParseFollowReply(CString(text.c_str()), reply, &watch)) return 0;
  const FollowReplyVerdict v = JudgeFollowReply(reply, threshold, "read_sentence", JobServices::Scores{});
  // An engine error stores a zero score; only a stored result logs success.
  if (v.engineError && (v.engineScore != 0 || v.markLogResult >= 0 || v.withDetail)) __builtin_trap();
  if (!v.stores && (v.markLogResult != 0 || v.withDetail)) __builtin_trap();
  return 0;
}
