// The read-write answers judged locally: arbitrary answers, correct answers and keywords, in
// either "ANSI" code page.
#include <cjson/cJSON.h>

#include <string>

#include "client/core/string_util.h"
#include "client/core/write_judge.h"
#include "fuzz/fuzz_util.h"
#include "platform/win/codepage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const bool gbk = (in.byte() & 1) != 0;
  const int questionType = in.byte() % 12;
  const int itemType = in.byte() % 9;
  const std::string rest = in.rest();
  // correct, input and keyword, one a line
  std::string parts[3];
  std::size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t end = i < 2 ? rest.find('\n', at) : std::string::npos;
    parts[i] = rest.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? rest.size() : end + 1;
  }
  const CString correct(parts[0]), input(parts[1]), keyword(parts[2]);
  win::SetAnsiCodePage(gbk ? CP_GBK : CP_UTF8);
  const int judgement = WriteJudge::JudgeAnswer(questionType, itemType, correct, input, keyword);
  if (judgement < 0 || judgement > 2) __builtin_trap();
  const int groups = WriteJudge::MatchKeywordGroups(keyword, input, (size & 1) != 0);
  if (groups < 0 || groups > 2) __builtin_trap();
  WriteJudge::MatchPartially(correct, input);
  WriteJudge::MatchKeywords(input, keyword);
  // Punctuation becomes blanks one character at a time: never longer.
  if (WriteJudge::NormalisePunctuation(input).GetLength() > input.GetLength()) __builtin_trap();
  const CString times = WriteJudge::NormaliseAmPm(input);
  if (times.Find('\r') >= 0 || times.Find('\n') >= 0) __builtin_trap();
  // An empty answer is a JSON array of one object per word.
  const CString empty = WriteJudge::MakeEmptyAnswer(correct, true);
  cJSON* parsed = cJSON_Parse(empty.GetString());
  if (!cJSON_IsArray(parsed) ||
      static_cast<std::size_t>(cJSON_GetArraySize(parsed)) != CStringUtil::Split(correct, " ", false).size()) {
    __builtin_trap();
  }
  cJSON_Delete(parsed);
  win::SetAnsiCodePage(CP_UTF8);
  return 0;
}
