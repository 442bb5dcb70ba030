// The answer network's text (the item's finite-state text): load, then the match rate of the
// words after the first byte 0 (split at blanks), and of no words.
#include <sstream>
#include <string>
#include <vector>

#include "engine/features/alg/std_net.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::string all = in.rest();
  const std::size_t cut = all.find('\0');
  const std::string text = all.substr(0, cut);
  std::vector<std::string> words;
  if (cut != std::string::npos) {
    std::istringstream said(all.substr(cut + 1));
    for (std::string w; said >> w;) words.push_back(w);
  }
  alg::std_net net;
  net.load(text.c_str());
  net.match_rate(words);
  net.match_rate({});
  return 0;
}
