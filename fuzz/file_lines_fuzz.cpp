// The n-gram toolkit's line reader and its number readers over arbitrary bytes: every line through
// File::getline (with or without comment skipping, one line replayed), each token through
// parseLog10Prob, then the same bytes as binary counts through readBinaryCount.
// Input: u8 choices (bit 0 keep "##" lines, bit 1 replay the first line, bit 2 32-bit counts),
// then the file.
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/lm/counts.h"
#include "engine/lm/file.h"
#include "engine/lm/prob.h"
#include "engine/lm/vocab.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ngramkit;
  vekfuzz::Input in(data, size);
  const std::uint8_t choice = in.byte();
  const std::string path = vekfuzz::WriteInput("lines", in.rest());
  {
    File file(path.c_str(), "r", 0);
    file.skipCommentLines = (choice & 1) == 0;
    bool replayed = (choice & 2) == 0;
    while (char* line = file.getline()) {
      if (!replayed) {
        replayed = true;
        file.pushBackLine();
        continue;
      }
      WordString words[8];
      const unsigned n = Vocab::parseWords(line, words, 8);
      for (unsigned i = 0; i < n; ++i) {
        Log10Prob p = 0;
        parseLog10Prob(words[i], p);
      }
    }
  }
  std::FILE* counts = std::fopen(path.c_str(), "rb");
  if (!counts) return 0;
  if (choice & 4) {
    std::uint32_t count = 0;
    while (readBinaryCount(counts, count)) {
    }
  } else {
    std::uint64_t count = 0;
    while (readBinaryCount(counts, count)) {
    }
  }
  std::fclose(counts);
  return 0;
}
