// The scoring replies of the special-training window: the member reader and its verdict (any
// code but 0 an engine error, the engine-score rate table, result parsing for the detail
// categories).
#include "client/exam/score_reply.h"
#include "client/exam/special_item_frame.h"
#include "client/scoring/engine_host_watch.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static EngineHostWatch watch;  // the reader tells it of each reply read
  vekfuzz::Input in(data, size);
  const std::uint8_t flags = in.byte();
  const bool detail = (flags & 1) != 0;
  const int rateScale = (flags >> 1) & 1;
  const std::string text = in.rest();
  ScoreReply reply;
  if (!ParseScoreReply(CString(text.c_str()), reply, &watch)) return 0;
  const ScoreVerdict v = CSpecialItemFrameWnd::JudgeSpecialReply(reply, detail, nullptr, CString(), rateScale);
  // An engine error scores nothing; a category without detail carries no sub-scores.
  if (v.engineError && v.score != 0) __builtin_trap();
  if (!detail && (v.detail.accuracyScore != 0 || !v.detail.wordScores.IsEmpty())) __builtin_trap();
  return 0;
}
