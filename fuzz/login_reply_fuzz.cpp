// The login window's service replies: the sign-in body that fills the account record and the
// partner login's body.
#include "client/account/login_frame.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::uint8_t choice = in.byte() % 2;
  const std::string rest = in.rest();
  const CString text(rest.c_str());
  if (choice == 0) {
    UserRow row;
    row.Account = "13800001111";
    bool hasUserType = false;
    CLoginFrame::ReadLoginReply(text, row, &hasUserType);
    // The reply never names the account: the record keeps the number it was signed in with.
    if (row.Account != "13800001111") __builtin_trap();
  } else {
    CLoginFrame::ParsePartnerReply(text);
  }
  return 0;
}
