// The updater's parse of the update query's reply: any text gives a code, never a crash, and
// only entries newer than the installed id survive.
#include <string>

#include "fuzz/fuzz_util.h"
#include "updater/query/update_info_handler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string reply(reinterpret_cast<const char*>(data), size);
  int latest = 0;
  vekupdate::UpdateInfoHandler::Entries entries;
  std::string message;
  const int code = vekupdate::UpdateInfoHandler::ParseReply(reply, 120, &latest, &entries, &message);
  if (code != 0 && code != 2 && code != 3) __builtin_trap();
  for (const auto& e : entries) {
    if (!e || e->clientVersion <= 120) __builtin_trap();
  }
  return 0;
}
