#pragma once
// One page of the student's notifications and one notification, as the notification handler
// reads them from the service. A page is created on the handler's worker thread and handed to
// the UI thread whole. A notification posted with message 1250 belongs to the main window from
// then on; the fields that opening its work item reads are the kind and the homework ids.
#include <memory>
#include <vector>

#include "client/core/main_wnd_records.h"  // MSG_Detail
#include "platform/mfc/cstring.h"

struct MSG_Group {
  int pageIndex = 0;  // the page asked for
  int count = 0;      // all notifications
  int newCount = 0;   // unread ones
  std::vector<std::shared_ptr<MSG_Detail>> list;
};
