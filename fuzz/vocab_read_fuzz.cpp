// The n-gram toolkit's vocabulary files read through File: a vocabulary, an alias file or an index
// map, in a vocabulary that may lower-case and may have a meta-tag prefix; what was read is then
// written back. Input: u8 choices (bits 0-1 the reader, 2 lower case, 3 meta prefix, 4 index-map
// limit), then the file.
#include <cstdint>
#include <string>

#include "engine/lm/vocab.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ngramkit;
  vekfuzz::Input in(data, size);
  const std::uint8_t choice = in.byte();
  const std::string path = vekfuzz::WriteInput("vocab", in.rest());
  static const char prefix[] = "__meta";
  toolkitState().reset();
  Vocab vocab;
  vocab.lowerCase() = (choice & 4) != 0;
  if (choice & 8) vocab.metaWordPrefix() = prefix;
  Array<WordIndex> map;
  {
    File file(path.c_str(), "r", 0);
    switch (choice & 3) {
      case 0: vocab.read(file); break;
      case 1: vocab.readAliasFile(file); break;
      default: vocab.readIndexMapFile(file, map, (choice & 16) != 0); break;
    }
  }
  File out("/dev/null", "w", 0);
  vocab.write(out, (choice & 32) != 0);
  vocab.writeIndexMapFile(out);
  for (WordIndex i = 0; i <= vocab.highestIndex() && i < 64; ++i) vocab.isNonEventWord(i);
  return 0;
}
