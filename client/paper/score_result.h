#pragma once
// The record of one parsed scoring result, filled by CPaperUtil::ParseResult.
#include <string>

#include "platform/mfc/cstring.h"

struct ScoreResultDetail {
  CString content;
  double totalScore = 0;
  double accuracyScore = 0;
  double fluencyScore = 0;
  double integrityScore = 0;
  std::u16string stressErrorText;     // "read_word" only
  std::u16string syllableErrorText;   // "read_word" only
  CString wordScores;     // entries word 0x01 score ("%.2f"), joined by 0x02
  CString rawWordScores;  // before the engine-version adjustment
  int msgCode = 0;        // 28676 when rejected
  CString extraText;
  double accentScore = 0;  // "read_sentence" only: 0 to 5
  double standardScore = 0;
  CString version;
  bool isRejected = false;
  CString sid;
};

// The result message code of a rejected recording.
inline constexpr int kRejectedMsgCode = 28676;
