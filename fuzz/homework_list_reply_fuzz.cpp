// The homework list reply ("g/homework/list") read into homework records.
#include <cjson/cJSON.h>

#include "client/db/homework_context.h"
#include "client/server/homework_list_load.h"
#include "fuzz/fuzz_util.h"

// Parses the input as JSON, has it read into a fresh context and traps when a record read breaks
// the checked rules.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = vekfuzz::Input(data, size).rest();
  cJSON* reply = cJSON_Parse(text.c_str());
  HomeworkContext context;
  // Text that isn't valid JSON makes reply null, and the reader is still called with it.
  HomeworkList::ParseListReply(reply, context);
  cJSON_Delete(reply);
  for (const tag_HomeworkItem& h : context.items) {
    if (h.Type < 1 || h.Type > 6 || h.ShowAnswerTime == 0) __builtin_trap();
    if ((h.FirstColumnID == "109" || h.FirstColumnID == "110") && h.Type != 5) __builtin_trap();
  }
  return 0;
}
