// The notification list reply of the service, read into a page of notifications.
#include "client/mainframe/message_handler.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::string text = in.rest();
  MSG_Group group;
  const bool ok = CMessageHandler::ParseNotifyList(CString(text.c_str()), 3, group);
  // A page that was read names the page asked for; a failure before the counts leaves it empty.
  if (ok && group.pageIndex != 3) __builtin_trap();
  for (const auto& d : group.list) {
    if (d == nullptr || d->kind < 0 || d->kind > 8) __builtin_trap();
  }
  return 0;
}
