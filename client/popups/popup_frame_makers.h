#pragma once
// Registers the makers of the common pop-up windows with FrameMakers: "CBoardFrame",
// "CTipsFrame", "CWndProgreeBar", "CWrongbookTipFrame", "CWrongbookFixRespFrame", "CRemarkWnd",
// "CNoteWnd", "CPlayerFrame", "CWebViewFontConfigFrame", "CWndInfoList", "CScoreBestTipsFrame"
// and "CScoreRankFrame" (its plan mode over the run's study plan cache, which outlives the windows;
// its loading window and warning through the run's openers, kept the same way; the own entry from
// the run's signed-in session, kept the same way too).
class SPCache;
class WindowOpeners;
class SignedInSessionRecord;
void RegisterPopupFrameMakers(const SPCache& studyPlans, const WindowOpeners& openers,
                              const SignedInSessionRecord& session);
