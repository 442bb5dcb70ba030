// The n-gram toolkit's count file readers (NgramCounts::read with its binary branch,
// readMinCounts, readCountsBinary) over a stream of the input, then the counts written again in
// both forms.
// Input: u8 choices (bits 0-1 reader: read, readMinCounts, readCountsBinary, read into
// fractional counts; bit 2 limit vocabulary; bit 3 meta-tag prefix; order 1 + (value >> 4) % 3),
// then the file.
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/lm/ngram_stats.h"
#include "fuzz/fuzz_util.h"

namespace {

using namespace ngramkit;

template <class T>
void readAndWrite(int reader, unsigned order, bool limit, bool meta, std::string& bytes) {
  Vocab vocab;
  static const char prefix[] = "__meta";
  if (meta) vocab.metaWordPrefix() = prefix;
  vocab.insertWord("the");
  NgramCounts<T> counts(vocab, order);
  std::FILE* f = bytes.empty() ? std::tmpfile() : fmemopen(bytes.data(), bytes.size(), "r");
  if (!f) return;
  {
    File file(f);
    const T minimum[] = {T(1), T(2), T(2)};
    if (reader == 1)
      counts.readMinCounts(file, order, minimum, limit);
    else if (reader == 2)
      counts.readCountsBinary(file, order, limit);
    else
      counts.read(file, order, limit);
  }
  for (int binary = 0; binary < 2; ++binary) {
    std::FILE* out = std::tmpfile();
    if (!out) return;
    File file(out);
    if (binary)
      counts.writeCountsBinary(file, 0);
    else
      counts.write(file, 0, true);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::uint8_t choice = in.byte();
  std::string bytes = in.rest();
  toolkitState().reset();
  const int reader = choice & 3;
  const unsigned order = 1u + (choice >> 4) % 3u;
  if (reader == 3)
    readAndWrite<double>(0, order, (choice & 4) != 0, (choice & 8) != 0, bytes);
  else
    readAndWrite<std::uint32_t>(reader, order, (choice & 4) != 0, (choice & 8) != 0, bytes);
  return 0;
}
