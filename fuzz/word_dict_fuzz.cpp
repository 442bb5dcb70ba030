// The word dictionary file: a JSON array of {"word", "en_mp3", "us_mp3"}.
#include <string>

#include "client/practice/Word/word_dict.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::string text = in.rest();
  std::vector<WordDictEntry> entries(1);
  // A refused file leaves the list untouched.
  if (!CWordDict_XST::ReadEntries(CString(text.c_str()), entries) && entries.size() != 1) __builtin_trap();
  return 0;
}
