// The WM_COPYDATA replies of the companion programs: the envelope reader, with and without the
// result code.
#include "client/mainframe/companion_reply.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const bool withCode = (in.byte() & 1) != 0;
  const std::string text = in.rest();
  CompanionReply reply;
  // A reply that is read was printed again for the log.
  if (ReadCompanionReply(text, reply, withCode) == CompanionReplyRead::kOk && reply.printed.empty()) __builtin_trap();
  return 0;
}
