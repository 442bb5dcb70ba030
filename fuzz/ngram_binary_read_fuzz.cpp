// The n-gram toolkit's binary model readers through Ngram::read: the single-file form over a
// stream of the input, the index-and-data form over a model file and its two companions written
// into a private folder; then the model's use (its text written, a sentence scored).
// Input: u8 choices (bit 0 index-and-data, bit 1 limit vocabulary, model order 1 + (value >> 2) %
// 3); single file: the file; index and data: u16 header length, u16 index length (both
// little-endian), the header (with the index map), the index file, the data file. Headers naming
// a companion other than by "*" are not read (they would name any file of the machine).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "engine/lm/ngram_lm.h"
#include "fuzz/fuzz_util.h"

namespace {

// Whether every "index:" and "data:" line of the header names its companion by "*" alone.
bool companionsBeside(const std::string& header) {
  std::istringstream lines(header);
  for (std::string line; std::getline(lines, line);) {
    for (const char* key : {"index:", "data:"}) {
      if (line.rfind(key, 0) != 0) continue;
      const std::size_t at = line.find_first_not_of(" \t", std::strlen(key));
      if (at == std::string::npos || line[at] != '*' || line.find('/', at) != std::string::npos) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ngramkit;
  vekfuzz::Input in(data, size);
  const std::uint8_t choice = in.byte();
  toolkitState().reset();
  Vocab vocab;
  vocab.insertWord("the");
  Ngram lm(vocab, 1u + (choice >> 2) % 3u);
  const bool limit = (choice & 2) != 0;
  if (choice & 1) {
    const std::size_t headerLength = in.byte() | (std::size_t{in.byte()} << 8);
    const std::size_t indexLength = in.byte() | (std::size_t{in.byte()} << 8);
    const std::string header = in.take(headerLength), index = in.take(indexLength), rest = in.rest();
    if (!companionsBeside(header)) return 0;
    const std::string model = vekfuzz::WriteInput("m.lm", header);
    vekfuzz::WriteInput("m.lm.idx", index);
    vekfuzz::WriteInput("m.lm.dat", rest);
    try {
      File file(model.c_str(), "r");
      lm.read(file, limit);
    } catch (const FileError&) {
      return 0;
    }
  } else {
    std::string bytes = in.rest();
    std::FILE* f = bytes.empty() ? std::tmpfile() : fmemopen(bytes.data(), bytes.size(), "r");
    if (!f) return 0;
    File file(f);
    lm.read(file, limit);
  }
  char* out = nullptr;
  std::uint64_t length = 0;
  lm.writeBuf(out, length);
  std::free(out);
  const WordString sentence[] = {"the", "cat", nullptr};
  TextStats stats;
  lm.scoreSentence(sentence, stats);
  return 0;
}
