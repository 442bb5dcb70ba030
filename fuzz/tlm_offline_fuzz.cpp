// The telemetry library's offline file: its whole lines, and the bound that keeps the newest.
#include <string>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "telemetry/tlm/upload.h"

// Splits the input into newline-terminated lines, then bounds them to half its size, trapping when
// either result breaks its rule.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines = tlm::SplitOfflineLines(content);
  std::size_t total = 0;
  for (const std::string& line : lines) {
    // For "a\nb", returning the unterminated "b" as a line would trap.
    if (line.empty() || line.back() != '\n' || line.find('\n') != line.size() - 1) __builtin_trap();
    total += line.size();
  }
  if (total > size) __builtin_trap();
  // Integer division: a lone newline gives limit 0, so even that one-byte line must go.
  const std::size_t limit = size / 2;
  tlm::BoundOfflineLines(lines, limit);
  total = 0;
  for (const std::string& line : lines) total += line.size();
  if (total > limit) __builtin_trap();
  return 0;
}
