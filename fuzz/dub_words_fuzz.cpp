// A sentence's word scores as a scoring result gives them ("word" 0x01 "score", joined by 0x02),
// turned into the dubbing windows' coloured rich text.
#include <string>

#include "client/practice/dub/dub_util.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const int font = static_cast<int>(in.byte()) % 16;
  const std::string text = in.rest();
  const CString coloured = DubUtil::ColouredWords(CString(text.c_str()), font);
  // Nothing is made of a text without a word and its score.
  if (text.find('\x01') == std::string::npos && !coloured.IsEmpty()) __builtin_trap();
  return 0;
}
