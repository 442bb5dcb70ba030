#include "client/practice/homework/homework_jobs.h"

#include <string>
#include <utility>

#include "client/core/frame_util.h"
#include "client/core/log.h"
#include "client/core/thread_pool.h"
#include "client/core/vek_global.h"

namespace {

// One run of the work; the job frees itself at its end.
class ClosingLoadingJob : public ThreadRequest {
 public:
  ClosingLoadingJob(std::string what, std::function<int()> work) : what_(std::move(what)), work_(std::move(work)) {}
  int Execute() override {
    int code = -1;
    try {
      code = work_();
    } catch (...) {
      VEK_LOG(LOG_ERROR, "%s failed", what_.c_str());
    }
    FrameUtil::CloseLoading(code);
    delete this;
    return 0;
  }

 private:
  std::string what_;
  std::function<int()> work_;
};

}  // namespace

namespace homework_jobs {

bool PostClosingLoading(const char* what, std::function<int()> work) {
  auto* job = new ClosingLoadingJob(what, std::move(work));
  if (VekGlobal::GetThreadPool().PostRequest(job)) return true;
  VEK_LOG(LOG_ERROR, "%s: the pool refused the job", what);
  delete job;
  return false;
}

}  // namespace homework_jobs
