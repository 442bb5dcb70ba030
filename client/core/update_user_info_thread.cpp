#include "client/core/update_user_info_thread.h"

int CUpdateUserInfoThread::Execute() {
  int code = accounts_.changeUserInfo ? accounts_.changeUserInfo(change_) : -1;
  if (code == 0 && accounts_.storeCurrentUserGrade) {
    accounts_.storeCurrentUserGrade(change_.School_year_id, change_.Grade_id);
  }
  openers_.CloseLoading(code);
  delete this;
  return 1;  // the pool logs the non-zero result; the job has done its work
}
