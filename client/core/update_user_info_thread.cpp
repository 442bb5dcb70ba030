#include "client/core/update_user_info_thread.h"

int CUpdateUserInfoThread::Execute() {
  int code = services_.changeUserInfo ? services_.changeUserInfo(change_) : -1;
  if (code == 0 && services_.storeCurrentUserGrade) {
    services_.storeCurrentUserGrade(change_.School_year_id, change_.Grade_id);
  }
  openers_.CloseLoading(code);
  delete this;
  return 1;  // the pool logs the non-zero result; the job has done its work
}
