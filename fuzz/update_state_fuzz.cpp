// The update state the updater publishes in its shared block: any text reads as fields or zeros.
#include "client/mainframe/update_launch.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::string text = in.rest();
  const SharedUpdateState state = SharedUpdateState::FromText(text);
  // A text that starts with NUL holds nothing: no state, no fields.
  if (!text.empty() && text[0] == '\0' && (state.Exists() || state.newUpdateId != 0)) __builtin_trap();
  return 0;
}
