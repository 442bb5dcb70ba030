// The set-list reply of a resource item: the set rows, and the essay, reading-writing and word
// structures of the same reply, written to a copy of the shipped database.
#include <cjson/cJSON.h>

#include <filesystem>

#include "client/core/app_paths.h"
#include "client/db/base_opr.h"
#include "client/db/resource_util.h"
#include "client/server/set_list.h"
#include "fuzz/fuzz_util.h"

namespace {

void UseDatabaseCopy() {
  static const bool ready = [] {
    const std::string folder = vekfuzz::WorkFolder();
    std::filesystem::create_directories(folder + "/localdata");
    std::filesystem::copy_file(VEK_STAGED_DB, folder + "/localdata/VEK.db",
                               std::filesystem::copy_options::overwrite_existing);
    CBaseOpr::SetAppDirectoryForTest(folder);
    AppPaths::SetAppDirectoryForTest(folder.c_str());
    return true;
  }();
  (void)ready;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  UseDatabaseCopy();
  vekfuzz::Input in(data, size);
  const std::uint8_t choice = in.byte() % 2;
  const std::string body = in.rest();
  if (choice == 0) {
    const int rc = CResourceUtil::ParseSetList(CString(body.c_str()), "r", 1, 2, false);
    if (rc != 0 && rc != -1) __builtin_trap();
  } else {
    cJSON* reply = cJSON_Parse(body.c_str());
    if (cJSON_IsObject(reply)) {
      CResourceUtil::ParseCompositionData(reply);
      CResourceUtil::ParseReadWriteData(reply);
      CResourceUtil::ParseWordData(reply);
    }
    cJSON_Delete(reply);
  }
  return 0;
}
