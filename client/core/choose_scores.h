#pragma once
// Score synchronisation with the loading window and the choice answers' scores.
#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

// Each entry point takes the run's job services, which its job or its reads use.
namespace ChooseScores {

// The job synchronises the paper's scores behind the openers' loading window (their warning box
// tells of a failure); 0 on success.
int SyncScore(HWND parent, const CString& paperPubNo, const CString& homeworkId, const JobServices& services,
              const WindowOpeners& openers);

void PostUpdateChoose(int itemId, const CString& answer, const CString& paperPubNo, const CString& homeworkId,
                      int answerType, const CString& mistakeId, const JobServices& services);

void GetChooseScore(const CString& paperPubNo, const CString& homeworkId, const CString& answer, int answerType,
                    const CString& mistakeId, const JobServices& services);

void resetChooseScoreBySecForBackend(int secId, const CString& homeworkId, const CString& mistakeId,
                                     const JobServices& services);

}  // namespace ChooseScores
