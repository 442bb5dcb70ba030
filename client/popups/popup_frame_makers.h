#pragma once
// Registers the makers of the common pop-up windows with FrameMakers: "CBoardFrame",
// "CTipsFrame", "CWndProgreeBar", "CWrongbookTipFrame", "CWrongbookFixRespFrame", "CRemarkWnd",
// "CNoteWnd", "CPlayerFrame", "CWebViewFontConfigFrame", "CWndInfoList", "CScoreBestTipsFrame"
// and "CScoreRankFrame".
void RegisterPopupFrameMakers();
