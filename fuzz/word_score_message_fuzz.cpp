// A scoring route's reply as the word windows read it (WM_COPYDATA JSON text).
#include <string>

#include "client/practice/Word/word_data.h"
#include "client/scoring/engine_host_watch.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static EngineHostWatch watch;  // the reader tells it of each reply read
  const std::string text(reinterpret_cast<const char*>(data), size);
  EngineScoreMessage message;
  message.id = "untouched";
  message.msgcode = -7;
  if (!WordUtil::ReadScoreMessage(text, message, &watch) && (message.id != "untouched" || message.msgcode != -7)) {
    __builtin_trap();  // a refused text leaves the record as it was
  }
  return 0;
}
