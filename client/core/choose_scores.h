#pragma once
// Score synchronisation with the loading window and the choice answers' scores.
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

namespace ChooseScores {

int SyncScore(HWND parent, const CString& paperPubNo, const CString& homeworkId);

void PostUpdateChoose(int itemId, const CString& answer, const CString& paperPubNo,
                      const CString& homeworkId, int answerType, const CString& mistakeId);

void GetChooseScore(const CString& paperPubNo, const CString& homeworkId, const CString& answer,
                    int answerType, const CString& mistakeId);

void resetChooseScoreBySecForBackend(int secId, const CString& homeworkId, const CString& mistakeId);

}  // namespace ChooseScores
