// The scoring replies the client reads: an engine host's WM_COPYDATA reply, a result document's
// total score and an online file-scoring reply (turned into a reply to no window).
#include "client/scoring/engine_util.h"
#include "client/scoring/engine_host_watch.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static EngineHostWatch watch;  // the reader tells it of each reply read
  vekfuzz::Input in(data, size);
  const std::uint8_t choice = in.byte() % 3;
  const std::string rest = in.rest();
  const CString text(rest.c_str());
  if (choice == 0) {
    EngineReply reply;
    const int rc = EngineUtil::ParseEngineReply(text, reply, &watch);
    if (rc != 0 && rc != -1) __builtin_trap();
  } else if (choice == 1) {
    int except = 0;
    bool rejected = false;
    double score = 0;
    const int rc = EngineUtil::ParseResultXmlScore(text, "", except, rejected, score);
    if (rc != 0 && rc != -1) __builtin_trap();
  } else if (rest.find("http") == std::string::npos) {  // no downloads from the fuzzer
    // A network test that is down: nothing is fetched whatever the reply names.
    static const NetworkTest down([] { return false; });
    const int rc = EngineUtil::HandleOnlineMarkResult(nullptr, text, "SCORE_1", "read_word", "", "",
                                                      TransferInputs::Of(&down, nullptr, nullptr));
    if (rc != 0 && rc != -1) __builtin_trap();
  }
  return 0;
}
