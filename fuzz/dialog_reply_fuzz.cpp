// The common dialogs' service replies: the version check's body and the page address bodies.
#include "client/dialogs/app_config_frame.h"
#include "client/dialogs/policy_urls.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  // Remainder 0 selects the version body; 1 and 2 both select the page address body, and only 2
  // passes true as its flag. A first byte of 5 gives 2.
  const std::uint8_t choice = in.byte() % 3;
  const std::string rest = in.rest();
  const CString text(rest.c_str());
  if (choice == 0) {
    ClientUpdateRecord record;
    ReadClientUpdateBody(text, 120, record);
    if (record.newer != -1 && record.newer != 0 && record.newer != 1) __builtin_trap();
    // While newer is still -1, serverVersion must be -1 too.
    if (record.newer == -1 && record.serverVersion != -1) __builtin_trap();
  } else {
    CString url = "keep";
    ReadPageUrlBody(text, choice == 2, url);
  }
  return 0;
}
