// The updater's reader of the update state a first updater published: any text reads as its
// members or zeros.
#include "fuzz/fuzz_util.h"
#include "updater/state/shared_update_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::string text = in.rest();
  const vekupdate::SharedUpdateState::Record record = vekupdate::SharedUpdateState::Parse(text);
  // A text that starts with NUL holds nothing: no document, no members.
  if (!text.empty() && text[0] == '\0' && (record.Exists() || record.updatePid != 0)) __builtin_trap();
  if (record.text.size() > text.size()) __builtin_trap();
  return 0;
}
