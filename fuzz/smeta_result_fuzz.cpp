// Fuzz target: a document as the front end result reader receives it (GBK text, converted to
// UTF-8 and parsed by the data manager's XML parser), read into sentences, words and syllables.
#include <cstdint>
#include <string>

#include "engine/text/textproc/module/smeta_parser.h"
#include "tests/engine/text/textproc/module/testutil/textproc_world.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static textproc_test::world w;  // the data manager module in-process
  static textproc::smeta_parser reader;
  const std::string document(reinterpret_cast<const char*>(data), size);
  reader.parse_xml(document.c_str());
  for (const textproc::smeta_sentence& s : reader.sentences()) {
    volatile std::size_t n = s.text.size() + s.words.size() + s.syllables.size();
    (void)n;
  }
  return 0;
}
