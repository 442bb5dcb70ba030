#pragma once
// The heap records posted with custom messages to the main window (and by its page controller
// to the pages it opens). The sender creates a record with new, posts it as WPARAM (the extra as
// LPARAM) and forgets it; the receiver copies and deletes it.
#include <map>
#include <memory>
#include <vector>

#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

// The context of the word-practice and notebook pages; those pages define the meaning.
struct MainWndWordContext {
  int value1 = 0;
  int value2 = 0;
  int value3 = 0;
  bool flag1 = false;
  int value4 = 0;
  std::shared_ptr<void> object;
  std::vector<CString> items;
  std::map<CString, CString> entries;
  int value5 = 0;
  int value6 = 0;
  int value7 = 0;
  bool flag2 = false;
};

// The page request record: one flat structure shared by every page.
struct MainWndMsgParam {
  CString id;
  CString subId;
  CString name;
  CString text1;
  CString text2;
  CString text3;
  bool recreate = true;
  bool modal = false;
  bool closeCurrent = false;
  bool closeOthers = false;
  std::vector<CString> idList;
  bool useIdList = false;
  CString text4;
  int number1 = 1;
  CString text5;
  CString sourceTitle;
  int number2 = 0;
  int mode = 6;
  std::int32_t object1 = 0;
  std::int32_t object2 = 0;
  bool option1 = false;
  bool option2 = false;
  bool option3 = false;
  int senderWnd = 0;
  CString sourceClass;
  CString columnId;
  CString setId;
  bool option4 = false;
  int number3 = 0;
  int number4 = 0;
  int number5 = 4;
  bool option5 = false;
  MainWndWordContext wordContext;
  unsigned int followUpMsg = 0;
  int followUpWParam = 0;
};

// The optional second record of a page request (LPARAM). Both bytes are set by every sender.
struct MainWndMsgExtra {
  CString text;
  unsigned char kind = 0;
  unsigned char flag = 0;
};

// A jump to a module's page: module name, two texts, the target id and the homework id ("0"
// when none), a text, four flags and the sending window.
struct PageJumpRequest {
  CString moduleName;
  CString text2;
  CString text3;
  CString targetId = "0";
  CString homeworkId = "0";
  CString text6;
  bool flags[4] = {false, false, false, false};
  HWND senderWnd = nullptr;
};

// The record of two texts the essay frame posts with 1199 and 1200.
struct MainWndTwoTexts {
  CString first;
  CString second;
};
