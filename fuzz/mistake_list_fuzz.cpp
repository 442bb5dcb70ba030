// The wrongbook's replies: a listing ("m/mistake/list") as the mistakes, order texts and set rows
// it gives, and a check ("m/mistake/check") as the ids it keeps.
#include <string>
#include <vector>

#include "client/server/wrongbook_util.h"
#include "fuzz/fuzz_util.h"

namespace {

bool EndsBadly(const CString& orders) {
  return !orders.IsEmpty() && (orders[0] == ',' || orders[orders.GetLength() - 1] == ',');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const int type = (in.byte() & 1) != 0 ? 2 : 1;
  const CString body(in.rest().c_str());
  WrongbookListReply reply;
  if (!WrongbookUtil::ReadMistakeList(body, type, reply)) {
    if (!reply.details.empty() || !reply.sets.empty() || reply.hasTotal) __builtin_trap();  // nothing read
  }
  for (const auto& detail : reply.details) {
    if (!detail) __builtin_trap();
    if (type == 2 && (!detail->set_id.IsEmpty() || detail->min_unit != 0)) __builtin_trap();
    if (detail->min_unit != 2 && (!detail->wrong_orders.IsEmpty() || !detail->correct_orders.IsEmpty())) {
      __builtin_trap();
    }
    if (EndsBadly(detail->wrong_orders) || EndsBadly(detail->correct_orders)) __builtin_trap();
    for (const ScoreDetailEntry& e : detail->score_details) {
      if (e.real_score != -1.0 || e.rate_flag != 1) __builtin_trap();
    }
  }
  if (type == 2 && !reply.sets.empty()) __builtin_trap();
  if (reply.sets.size() > reply.details.size()) __builtin_trap();
  std::vector<CString> ids;
  WrongbookUtil::ReadCheckReply(body, {"entity", "composition", "question"}, ids);
  // The ids kept go back out as a JSON array of as many objects.
  const CString array = WrongbookUtil::IdArrayJson(ids);
  if (array.IsEmpty() || array[0] != '[') __builtin_trap();
  return 0;
}
