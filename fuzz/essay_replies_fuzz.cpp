// The essay routes' reply bodies: a composition's details, the history of marked submissions
// and a score poll reply. The first byte picks the reader.
#include <string>

#include "client/server/essay_req.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int which = data[0] % 3;
  const std::string text = vekfuzz::Input(data + 1, size - 1).rest();
  const CString body(text.c_str());
  switch (which) {
    case 0: {
      const EssayInfoReply reply = EssayReq::ReadEssayInfo(body);
      if (reply.children.size() > text.size()) __builtin_trap();
      break;
    }
    case 1: {
      const std::vector<EssayHistoryItem> all = EssayReq::ReadHistory(body, "");
      if (all.size() > text.size()) __builtin_trap();
      if (!all.empty() && !all.back().SeqID.IsEmpty()) {
        // A filter keeps at most the first item of its sequence id.
        const std::vector<EssayHistoryItem> one = EssayReq::ReadHistory(body, all.back().SeqID);
        if (one.size() != 1 || one[0].SeqID != all.back().SeqID) __builtin_trap();
      }
      break;
    }
    default: {
      const EssayPollReply reply = EssayReq::ReadPoll(body);
      if (!reply.hasCode && reply.code != 0) __builtin_trap();
      if (!reply.hasData && !reply.data.IsEmpty()) __builtin_trap();
      break;
    }
  }
  return 0;
}
