#pragma once
// The heap records posted with custom messages between the client's windows (mostly to the main
// window, and by its page controller to the pages it opens). The sender creates a record with
// new, posts it as WPARAM (the extra as LPARAM) and forgets it; the receiver copies and deletes
// it. A record still queued when its window is destroyed is deleted by msgpayload::Drain, by the
// kind the message table gives it (window_messages.h).
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

class CWndController;

// What the word windows hand each other through the page requests 1297-1300 (the practice, its
// result, a unit's word list and the word detail).
struct MainWndWordContext {
  int wordCount = 0;         // words of a practice; 0 = every word of the pool
  int studyAll = 0;          // 1: the four stages; 0: spelling only
  int allWords = 0;          // 1: the pool is every word of the unit; 0: the words not mastered
  bool afterAllWords = false;  // the flag after the pool's; cleared with it when a practice goes on
  bool resume = false;       // go on with the unit's saved practice
  bool startOver = false;    // a homework's old answers are dropped first
  bool review = false;       // page through answered questions without answering
  bool returnFlag = false;   // handed back unchanged to the result window
  bool reviewSubset = false;  // practise again the questions still to answer
  int startQuestionId = 0;   // the question a review shows first
  int firstMaterialId = 0;   // the word the detail window shows first
  CString sourceList;        // "WordList", "WordResult" or "NewNotebook"
  CString module;            // "WordPrac" when a practice asks for its result
  std::shared_ptr<void> listData;  // shared word-list data (a notebook page)
  std::vector<int> idList;   // the words of the detail window's list (word or material ids)
  std::map<int, int> favourites;  // material id -> 1 in the notebook, 0 not
  HWND openerWindow = nullptr;    // the window that asked (it may be gone by the time)
  CWndController* openerController = nullptr;  // valid only while openerControllerAlive holds
  std::weak_ptr<bool> openerControllerAlive;
  int unitId = 0;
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
  // A value or a heap record the receiver frees; one never delivered is freed by its kind in the
  // message table (FreeUndeliveredFollowUp).
  std::uintptr_t followUpWParam = 0;
};

// The follow-up record of 1184 (WM_SYMBOL_NAVI_PICK): the item picked in the symbol navigation
// window, freed by the symbol item window.
struct SymbolItemPick {
  int secId = 0;
  int itemId = 0;
};

// Frees the heap record a request's follow-up carries when the follow-up will never be posted
// (no window was made, no controller, the post failed), by the follow-up message's kind in the
// message table; a plain value is left alone. The request keeps no record afterwards.
void FreeUndeliveredFollowUp(MainWndMsgParam& request);

// The optional second record of a page request (LPARAM). Both bytes are set by every sender.
struct MainWndMsgExtra {
  CString text;
  unsigned char kind = 0;
  unsigned char flag = 0;
};

// The page modes 4 and 5 are the two correction modes (5 switches on one more option than 4);
// every other value, the default 6 included, is the normal mode.
inline bool IsCorrectionMode(int mode) { return mode == 4 || mode == 5; }

// Posts a page request to the main window whose handle is given: the records travel as WPARAM
// and LPARAM (0 without an extra) and belong to the receiver once posted. When the post fails
// (no main window, queue gone) both records are freed here. True when posted.
bool PostPageRequest(HWND main, UINT message, std::unique_ptr<MainWndMsgParam> request,
                     std::unique_ptr<MainWndMsgExtra> extra = nullptr);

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

// The read-write practice window's jump (1229): a composition by id, else a question of a group.
struct WriteJumpRequest {
  CString compositionId;
  CString combinationId;
  CString questionId;
  int preOrder = -1;
  int order = 0;
};

// A notification the notification handler read (client/mainframe/msg_detail.h); one posted with
// message 1250 belongs to the main window from then on.
struct MSG_Detail {
  CString id;
  CString title;
  CString text;
  CString create;  // creation time as the service writes it
  // From the message's "action": 1 "homework_unfinished", 2 "homework_expired",
  // 3 "composition_result", 4 "reading_result", 5 "account_list", 6 "homework_score_rejected",
  // 7 "over_time", 8 "lv_read"; 0 for any other action.
  int kind = 0;
  CString userId;
  CString accountId;
  // "homework_id" (a text or an array) and "homework_ids".
  std::vector<CString> homeworkIds;
  int status = 1;  // 1 read, any other value unread
};

// Payload of EduExtLogin (message 1293): the page's three texts (the third empty when the page
// gave two) and a number set to 0. The login window deletes it.
struct EduExtLoginParam {
  CString first;
  CString second;
  CString third;
  int32_t value = 0;
};
