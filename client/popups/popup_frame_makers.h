#pragma once
// Registers the makers of the common pop-up windows in the registry handed: "CBoardFrame",
// "CTipsFrame", "CWndProgreeBar", "CWrongbookTipFrame", "CWrongbookFixRespFrame", "CRemarkWnd",
// "CNoteWnd", "CPlayerFrame", "CWebViewFontConfigFrame", "CWndInfoList", "CScoreBestTipsFrame"
// and "CScoreRankFrame" (its plan mode over the run's study plan cache, which outlives the windows;
// its loading window and warning through the run's openers, kept the same way; the own entry from
// the run's signed-in session, kept the same way too).
#include "client/core/job_services.h"

class FrameMakers;
class SPCache;
class WindowOpeners;
// The score rank window's plan list sends through the run's request services (kept by reference).
class SignedInSessionRecord;
void RegisterPopupFrameMakers(FrameMakers& makers, const SPCache& studyPlans, const WindowOpeners& openers,
                              const JobServices::Requests& requests,
                              const SignedInSessionRecord& session);
