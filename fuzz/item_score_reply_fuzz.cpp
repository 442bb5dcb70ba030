// The scoring replies an item window receives (WM_COPYDATA JSON): the member reader and the
// verdict (code sets, reject rule, result parsing, adjustment).
#include "client/exam/score_reply.h"
#include "client/scoring/engine_host_watch.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static EngineHostWatch watch;  // the reader tells it of each reply read
  vekfuzz::Input in(data, size);
  const double threshold = (in.byte() % 6);
  const std::string text = in.rest();
  ScoreReply reply;
  if (!ParseScoreReply(CString(text.c_str()), reply, &watch)) return 0;
  const ScoreVerdict v = JudgeReply(reply, threshold, "", JobServices::Scores{});
  // A rejected or engine-error reply scores nothing.
  if ((v.rejected || v.engineError) && v.score != 0) __builtin_trap();
  return 0;
}
