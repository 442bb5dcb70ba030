// The read-write exam structure reply ("m/exam/struct") as the rows it writes.
#include <string>

#include "client/server/read_write_req.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = vekfuzz::Input(data, size).rest();
  ExamStructReply reply;
  if (!ReadWriteReq::ReadExamStruct(CString(text.c_str()), "x1", reply)) {
    if (!reply.combinations.empty() || reply.hasCompositions) __builtin_trap();  // nothing read
    return 0;
  }
  if (reply.essays.size() != reply.essayRows.size()) __builtin_trap();
  for (const auto& comb : reply.combinations) {
    if (comb.row.ExamID != "x1") __builtin_trap();
    for (const auto& ques : comb.questions) {
      if (ques.row.CombID != comb.row.ID || !ques.row.ModuleName.IsEmpty()) __builtin_trap();
      for (const auto& item : ques.items) {
        if (item.info.HasNext != (item.subQuestions.empty() ? 0 : 1)) __builtin_trap();
        for (const RwInfoRow& sub : item.subQuestions) {
          // A sub-question sits under its item: same question, the item's type, no next.
          if (sub.QuesID != ques.row.ID || sub.Type != item.info.Type || sub.HasNext != 0) __builtin_trap();
          if (sub.PreOrder != -1 && sub.PreOrder != item.info.Order) __builtin_trap();
        }
      }
    }
  }
  return 0;
}
