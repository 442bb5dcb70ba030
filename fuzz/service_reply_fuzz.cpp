// The envelope of a signed service reply.
#include "client/server/reply_envelope.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = vekfuzz::Input(data, size).rest();
  const ReplyEnvelope reply = ParseReplyEnvelope(text.data(), text.size());
  if (reply.fault == ReplyEnvelope::kNone && !reply.body.empty()) {
    // The body callers read again as JSON stays within the depth the envelope allowed.
    if (!JsonDepthWithin(reply.body.data(), reply.body.size(), kReplyDepthLimit)) __builtin_trap();
  }
  return 0;
}
