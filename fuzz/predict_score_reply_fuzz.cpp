// The "point-service/account/trail" reply: the predicted score and its status.
#include <string>

#include "client/exam/level_tips.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::string reply = in.rest();
  int status = -1;
  ParsePredictScoreReply(reply, status);
  if (status < 0 || status > 2) __builtin_trap();
  return 0;
}
