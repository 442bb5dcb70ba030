// The account replies and the URL-protocol command line: the "user/info" body, the ticket of a
// command line and the "system/time" body.
#include "client/server/srv_interface.h"
#include "client/server/user_account.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::uint8_t choice = in.byte() % 3;
  const std::string rest = in.rest();
  const CString text(rest.c_str());
  if (choice == 0) {
    UserRow row;
    CUserUtil::ReadUserInfo(text, "t", row);
  } else if (choice == 1) {
    const CString ticket = CUserUtil::TicketFromUrl(text);
    if (ticket.Find('&') >= 0) __builtin_trap();
  } else {
    std::int64_t local = 0, stamp = 0;
    const int rc = CSrvInterface::ParseServerTime(text, local, stamp);
    if (rc != 0 && rc != -1) __builtin_trap();
  }
  return 0;
}
