#pragma once
// One notification of the student's message list, as the message page hands it to the main
// window (message 1250; the main window owns it from then on). The notification handler fills
// it from the service's message; the fields here are what opening its work item reads.
#include <vector>

#include "platform/mfc/cstring.h"

struct MSG_Detail {
  // From the message's "action": 1 "homework_unfinished", 2 "homework_expired",
  // 3 "composition_result", 4 "reading_result", 5 "account_list", 6 "homework_score_rejected",
  // 7 "over_time", 8 "lv_read"; 0 for any other action.
  int kind = 0;
  // "homework_id" (a text or an array) and "homework_ids".
  std::vector<CString> homeworkIds;
};
