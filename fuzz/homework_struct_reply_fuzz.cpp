// The homework structure reply ("m/homework/struct") read into its reading-writing rows and
// essays: every sub-question follows its parent, which is marked as having sub-questions.
#include <cjson/cJSON.h>

#include "client/server/homework_struct.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = vekfuzz::Input(data, size).rest();
  cJSON* body = cJSON_Parse(text.c_str());
  HomeworkStruct::Reply out;
  HomeworkStruct::ParseReply(body, "7", out);
  const RwInfoRow* parent = nullptr;
  for (const RwInfoRow& info : out.infos) {
    if (info.PreOrder == -1) {
      parent = &info;
    } else if (parent == nullptr || parent->HasNext != 1 || info.PreOrder != parent->Order ||
               info.Type != parent->Type || info.HasNext != 0) {
      __builtin_trap();
    }
  }
  for (const auto& essay : out.essays) {
    if (essay.children.size() > 1u << 20) __builtin_trap();
  }
  cJSON_Delete(body);
  HomeworkStruct::SyncOrderOf(CString(text.c_str()));
  return 0;
}
