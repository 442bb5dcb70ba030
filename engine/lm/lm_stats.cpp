#include "engine/lm/lm_stats.h"

#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace ngramkit {

namespace {

bool isBlankLine(const std::string& line) {
  for (char c : line)
    if (!std::isspace(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

unsigned LMStats::tallyLine(char* line) {
  // One word more than the limit, to see a line that has too many.
  thread_local std::vector<WordString> words(kMaxWordsPerLine + 1);
  if (Vocab::parseWords(line, words.data(), kMaxWordsPerLine + 1) > kMaxWordsPerLine) return 0;
  return tallySentence(words.data());
}

unsigned LMStats::tallyFile(File& file) {
  unsigned total = 0;
  while (char* line = file.getline()) {
    const unsigned n = tallyLine(line);
    if (n)
      total += n;
    else
      file.position(std::cerr) << "line too long?\n";
  }
  if (debugOn(1)) {
    file.position(debugStream());
    stats.print(debugStream());
  }
  return total;
}

unsigned LMStats::countBuf(const char* text) {
  if (!text) return 0;
  unsigned total = 0;
  try {
    // Each line is copied into a buffer sized to it, however long it is.
    std::string line;
    for (const char* p = text; const char* end = std::strchr(p, '\n'); p = end + 1) {
      line.assign(p, static_cast<std::size_t>(end - p));
      if (isBlankLine(line)) continue;
      const unsigned n = tallyLine(line.data());
      total += n;
      if (n == 0) std::cout << "LMStats::countBuf line too long?\n";
    }
  } catch (const std::bad_alloc&) {
    std::cout << "LMStats::countBuf malloc error!\n";
    return 0;
  }
  return total;
}

}  // namespace ngramkit
