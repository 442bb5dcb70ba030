// The homework information reply ("m/homework/info") read for both kinds, with and without the
// last completed attempt, and into the practice state's attempt records.
#include <cjson/cJSON.h>

#include "client/db/homework_practice_state.h"
#include "client/server/homework_info.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = vekfuzz::Input(data, size).rest();
  cJSON* body = cJSON_Parse(text.c_str());
  for (int kind : {1, 4}) {
    for (bool preferLast : {false, true}) {
      HomeworkInfoReply out;
      HomeworkInfo::ParseReply(body, kind, preferLast, [](const CString&, const CString&, int) { return -1; }, out);
      if (kind == 1 && !out.questions.empty()) __builtin_trap();
      if (kind == 4 && !out.details.empty()) __builtin_trap();
      for (const auto& [id, info] : out.entities) {
        if (info.entityForeignId != id || info.scoredCount < 0) __builtin_trap();
      }
    }
  }
  auto score = std::make_shared<HomeworkScore>();
  HomeworkPracticeState::ParseScore(body, score);
  cJSON_Delete(body);
  return 0;
}
