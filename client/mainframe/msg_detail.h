#pragma once
// One page of the student's notifications and one notification, as the notification handler
// reads them from the service. A page is created on the handler's worker thread and handed to
// the UI thread whole. A notification posted with message 1250 belongs to the main window from
// then on; the fields that opening its work item reads are the kind and the homework ids.
#include <memory>
#include <vector>

#include "platform/mfc/cstring.h"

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

struct MSG_Group {
  int pageIndex = 0;  // the page asked for
  int count = 0;      // all notifications
  int newCount = 0;   // unread ones
  std::vector<std::shared_ptr<MSG_Detail>> list;
};
