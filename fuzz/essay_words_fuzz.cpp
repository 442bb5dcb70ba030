// The word list of a scored chapter (from the scorer's result): the essay view's records and the
// page call built from them.
#include "client/exam/essay_view.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::string text = in.rest();
  const std::vector<EssayWord> words = SplitEssayWords(CString(text));
  const CString script = EssayScript(words, nullptr);
  // Outside text never adds a line break to the call.
  if (script.Find('\n') >= 0) __builtin_trap();
  return 0;
}
