// The composition details reply ("m/composition/info").
#include "client/server/essay_req.h"
#include "fuzz/fuzz_util.h"

// Reads the input as one reply body and traps if the parser returns more children than the text
// has bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = vekfuzz::Input(data, size).rest();
  const EssayInfoReply reply = EssayReq::ReadEssayInfo(CString(text.c_str()));
  if (reply.children.size() > text.size()) __builtin_trap();
  return 0;
}
