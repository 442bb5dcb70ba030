#include "client/core/update_user_info_thread.h"

#include "client/core/frame_util.h"

int CUpdateUserInfoThread::Execute() {
  JobServices services = CJobServices::Current();
  int code = services.changeUserInfo ? services.changeUserInfo(change_) : -1;
  if (code == 0 && services.storeCurrentUserGrade) {
    services.storeCurrentUserGrade(change_.School_year_id, change_.Grade_id);
  }
  FrameUtil::CloseLoading(code);
  delete this;
  return 1;  // the pool logs the non-zero result; the job has done its work
}
