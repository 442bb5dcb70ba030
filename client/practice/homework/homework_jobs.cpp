#include "client/practice/homework/homework_jobs.h"

#include <string>
#include <utility>

#include "client/core/log.h"
#include "client/core/thread_pool.h"
#include "client/core/vek_global.h"

namespace {

// One run of the work, closing the loading window with its answer when asked to; the job frees
// itself at its end.
class OneRunJob : public ThreadRequest {
 public:
  // The openers close the loading window; a job that closes none is handed openers over no factory.
  OneRunJob(std::string what, std::function<int()> work, bool closesLoading, const WindowOpeners& openers)
      : what_(std::move(what)), work_(std::move(work)), closesLoading_(closesLoading), openers_(openers) {}
  int Execute() override {
    int code = -1;
    try {
      code = work_();
    } catch (...) {
      VEK_LOG(LOG_ERROR, "%s failed", what_.c_str());
    }
    if (closesLoading_) openers_.CloseLoading(code);
    delete this;
    return 0;
  }

 private:
  std::string what_;
  std::function<int()> work_;
  bool closesLoading_;
  const WindowOpeners openers_;
};

bool Post(const char* what, std::function<int()> work, bool closesLoading, const WindowOpeners& openers) {
  auto* job = new OneRunJob(what, std::move(work), closesLoading, openers);
  if (VekGlobal::GetThreadPool().PostRequest(job)) return true;
  VEK_LOG(LOG_ERROR, "%s: the pool refused the job", what);
  delete job;
  return false;
}

}  // namespace

namespace homework_jobs {

bool PostClosingLoading(const char* what, std::function<int()> work, const WindowOpeners& openers) {
  return Post(what, std::move(work), true, openers);
}

bool PostTask(const char* what, std::function<void()> work) {
  return Post(
      what,
      [work = std::move(work)] {
        work();
        return 0;
      },
      false, WindowOpeners());
}

}  // namespace homework_jobs
