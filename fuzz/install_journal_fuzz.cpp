// The install journal left in the work folder: any text is read whole or refused, and no path
// read from it leaves the install folder.
#include "fuzz/fuzz_util.h"
#include "updater/recover/install_journal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::string text = in.rest();
  std::vector<std::string> targets;
  const bool ok = updater::ParseJournal(text, &targets);
  if (!ok && !targets.empty()) __builtin_trap();
  for (const std::string& t : targets) {
    if (t.empty() || t[0] == '/' || t == ".." || t.rfind("../", 0) == 0 || t.find("/../") != std::string::npos) __builtin_trap();
  }
  if (ok && updater::ParseJournal(updater::JournalText(targets), &targets) != true) __builtin_trap();
  return 0;
}
