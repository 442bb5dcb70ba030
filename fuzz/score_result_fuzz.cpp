// Scoring results as the client reads them: the engine's result XML of the three categories and
// the cloud service's JSON.
#include <string>

#include "client/paper/paper_util.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char* const categories[] = {"read_sentence", "read_chapter", "read_word", "other"};
  vekfuzz::Input in(data, size);
  const char* category = categories[in.byte() % 4];
  ScoreResultDetail record;
  CPaperUtil::ParseResult("", CString(in.rest()), category, record, "word", u"wo-rd", nullptr);
  return 0;
}
