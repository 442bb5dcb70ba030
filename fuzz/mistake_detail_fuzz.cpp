// The mistake detail reply ("m/mistake/detail") as the rows it writes.
#include <string>

#include "client/server/read_write_req.h"
#include "fuzz/fuzz_util.h"

// Reads the input as the detail reply of mistake "m1" and traps when the rows contradict each
// other. A refused reply must leave both flags and the scores unset. In an accepted one the
// question and composition parts are checked independently.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = vekfuzz::Input(data, size).rest();
  MistakeDetailReply reply;
  if (!ReadWriteReq::ReadMistakeDetail(CString(text.c_str()), "m1", reply)) {
    if (reply.hasQuestion || reply.hasComposition || !reply.scores.empty()) __builtin_trap();  // nothing read
    return 0;
  }
  if (reply.hasQuestion) {
    // A one-combination exam keyed by the mistake id, without maximum points.
    if (reply.combination.ExamID != "m1" || reply.combination.ID != "m1") __builtin_trap();
    if (reply.question.row.CombID != "m1") __builtin_trap();
    for (const auto& item : reply.question.items) {
      if (item.info.MaxPoint != 0 || item.info.ExamID != "m1") __builtin_trap();
      if (item.info.HasNext != (item.subQuestions.empty() ? 0 : 1)) __builtin_trap();
      for (const RwInfoRow& sub : item.subQuestions) {
        if (sub.MaxPoint != 0 || sub.Type != item.info.Type) __builtin_trap();
        // A PreOrder of -1 passes under any item; otherwise it must equal the item's Order, so
        // under Order 3 only -1 and 3 pass.
        if (sub.PreOrder != -1 && sub.PreOrder != item.info.Order) __builtin_trap();
      }
    }
  }
  if (reply.hasComposition) {
    // Find gives 0 only for a match at the very start, so this demands a prefix.
    if (reply.essay.EssayID.Find("Mistake_") != 0 || reply.essayRow.EssayID != reply.essay.EssayID) __builtin_trap();
    if (reply.essayRow.ExamID != "m1") __builtin_trap();
  }
  return 0;
}
