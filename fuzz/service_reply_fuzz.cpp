// The envelope of a signed service reply, and the redaction of a reply's text for the log (a
// reply that is no JSON is logged whole).
#include "client/core/log.h"
#include "client/server/reply_envelope.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = vekfuzz::Input(data, size).rest();
  const ReplyEnvelope reply = ParseReplyEnvelope(text.data(), text.size());
  (void)RedactSecrets(text);
  if (reply.fault == ReplyEnvelope::kNone && !reply.body.empty()) {
    // The body callers read again as JSON stays within the depth the envelope allowed.
    if (!JsonDepthWithin(reply.body.data(), reply.body.size(), kReplyDepthLimit)) __builtin_trap();
  }
  return 0;
}
