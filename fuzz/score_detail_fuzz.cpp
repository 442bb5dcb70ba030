// The read-write score detail reply ("m/exam/get-score-detail") and the exam submission reply
// ("m/exam/submit"). The first byte picks the reader.
#include <string>

#include "client/server/read_write_req.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text = vekfuzz::Input(data + 1, size - 1).rest();
  const CString body(text.c_str());
  if (data[0] % 2 == 0) {
    RwScoreDetail detail;
    const bool read = ReadWriteReq::ReadScoreDetail(body, "x1", detail);
    if (read && detail.summary.ExamID != "x1") __builtin_trap();
    // Without a last attempt its values stay unset.
    if (!detail.hasLast && (detail.summary.PointLast != -1.0 || !detail.lastScore.empty())) __builtin_trap();
  } else {
    RwSubmitReply reply;
    if (!ReadWriteReq::ReadSubmitReply(body, reply) && (reply.point != 0 || reply.complete != 0)) __builtin_trap();
  }
  return 0;
}
