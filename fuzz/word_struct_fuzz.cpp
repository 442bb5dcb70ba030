// A word homework's structure text: its words and questions with their runs and positions.
#include <string>

#include "client/practice/Word/word_data.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::string text = in.rest();
  std::vector<WordExData> words;
  std::vector<WordQuestion> questions;
  const int rc = WordUtil::ParseWordStruct(CString(text.c_str()), words, questions);
  // Both results go on to the checks below, so a refused text must leave the questions consistent
  // too.
  if (rc != 0 && rc != -1) __builtin_trap();
  for (size_t i = 0; i < questions.size(); ++i) {
    if (questions[i].index != static_cast<int>(i) || questions[i].run < 0) __builtin_trap();
    // A change of question_type must restart run at 0: for types 1, 1, 2 the third question needs
    // run 0.
    if (i > 0 && questions[i].question_type != questions[i - 1].question_type && questions[i].run != 0) __builtin_trap();
  }
  return 0;
}
