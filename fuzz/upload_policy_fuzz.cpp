// The object store's upload policy as the configuration address hands it out.
#include <cjson/cJSON.h>

#include "client/core/program_config.h"
#include "client/server/upload_policy.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = vekfuzz::Input(data, size).rest();
  const CString reply(text.c_str());
  // A run whose service is on this machine: a store host on this machine is checked too.
  static const ProgramConfigRecord* const config = [] {
    auto* c = new ProgramConfigRecord;
    c->requestBase.Set("http://127.0.0.1:9");
    return c;
  }();
  UploadPolicy policy;
  if (CUploadPolicy::Parse(reply, policy)) {
    CUploadPolicy::IsTrustedHost(policy.host, config);
    if (policy.signature.IsEmpty() || policy.dir.IsEmpty()) __builtin_trap();
  }
  // The log form keeps no policy or signature member, however often the reply names them.
  cJSON* logged = cJSON_Parse(CUploadPolicy::LogText(reply).GetString());
  if (logged != nullptr && (cJSON_GetObjectItemCaseSensitive(logged, "signature") != nullptr ||
                            cJSON_GetObjectItemCaseSensitive(logged, "policy") != nullptr)) {
    __builtin_trap();
  }
  cJSON_Delete(logged);
  return 0;
}
