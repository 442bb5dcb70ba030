#pragma once
// MainRequests: the requests the windows post to the main window (main_requests.cpp). Each heap
// record belongs to the main window once posted; a post that fails frees it.
#include <string>

#include "platform/win/types.h"

// Each request goes to the main window whose handle is given (the run's, from the openers the
// caller was handed).
namespace MainRequests {

// 1246: wParam a heap CString (a tab name), lParam the flag.
void PostMainMessage1246(HWND main, const std::string& text, bool flag);
// 1264: wParam a MainWndMsgParam with texts 1, 2, 3 = t1, t3, t2; lParam a MainWndMsgExtra
// with t4 and the byte 2.
void PostOpenModuleItem(HWND main, const std::string& t1, const std::string& t2, const std::string& t3,
                        const std::string& t4);
// Enables and shows the main window, then posts 1286.
void ShowMainAndWrongbook(HWND main);
// 1303: wParam a MainWndMsgParam asking for the study plan (follow-up message 1304).
void PostStudyPlanRequest(HWND main);
// When the study plan window is open: PostStudyPlanRequest and true; else false.
bool ActivateStudyPlan(HWND main, const std::string& unused1 = "", const std::string& unused2 = "");

}  // namespace MainRequests
