// The frames of the stream scoring server, fed to the frame reader in pieces of varying size.
#include <vector>

#include "fuzz/fuzz_util.h"
#include "livegrade/convertors.h"
#include "livegrade/socket_operator.h"

namespace {
class Reader : public livegrade::IProtoBufOperator {
 public:
  EnHandleResult OnMessage(const livegrade::RecordPtr& record) override {
    // Every record delivered re-encodes (the convertor that made it exists).
    std::vector<std::uint8_t> frame;
    if (record) livegrade::EncodeRecordFrame(record, frame);
    return HR_IGNORE;
  }
  EnHandleResult Feed(const std::string& bytes) {
    return OnReceiveData(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(bytes.size()));
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::size_t piece = 1 + in.byte() * 37;
  Reader reader;
  while (!in.empty()) {
    if (reader.Feed(in.take(piece)) == HR_ERROR) break;
  }
  return 0;
}
