// The paper check window's reading of an engine answer: the WM_COPYDATA JSON text, the item id
// of its task id, the recognised text of its result XML for each category, and the match rate
// of that text against reference words taken from the same input.
#include "client/exam/pprcheck_frame.h"
#include "client/scoring/engine_host_watch.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static EngineHostWatch watch;  // the reader tells it of each reply read
  vekfuzz::Input in(data, size);
  const std::string text = in.rest();
  PPRCheckAnswer answer;
  if (!CPPRCheckFrame::ParseAnswer(text, answer, &watch)) return 0;
  CPPRCheckFrame::ItemIdOfTask(answer.id);
  for (const char* category : {"read_word", "read_sentence", "read_chapter", "topic"}) {
    const std::string recognised = CPPRCheckFrame::RecognisedText(category, answer.resultxml);
    const int rate = CPPRCheckFrame::CalcMatchRate(answer.msgstr, recognised);
    if (rate < 0 || rate > 100) __builtin_trap();
  }
  return 0;
}
