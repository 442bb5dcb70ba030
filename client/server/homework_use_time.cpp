/*
 * Turns the end of a timed homework into a stored use time and, on request, a report to the
 * service. The keeper decides first whether the stop counts; only then are the seconds queued for
 * sending and saved in the homework's row. The report runs on another thread with its own copies,
 * so its outcome never changes what is stored.
 */
#include "client/server/homework_use_time.h"


#include "client/core/homework_time.h"
#include "client/core/log.h"
#include "client/core/request_param.h"
#include "client/core/thread_pool.h"
#include "client/core/vek_global.h"
#include "client/db/homework_list.h"
#include "client/db/homework_time_reader.h"
#include "client/db/resource_rows.h"
#include "platform/win/job_executor.h"

namespace {

// The report on the pool; it works only on the values of the stop that made it.
class UseTimeReport : public ThreadRequest {
 public:
  UseTimeReport(JobServices::Requests requests, CString homeworkId, CString resourceId, int seconds, bool reset)
      : requests_(std::move(requests)),
        homeworkId_(std::move(homeworkId)),
        resourceId_(std::move(resourceId)),
        seconds_(seconds),
        reset_(reset) {}
  int Execute() override {
    HomeworkUseTime::SendUseTime(requests_, homeworkId_, resourceId_, seconds_, reset_);
    // The report owns itself once it runs, so it must come from new, and no member may be read
    // after this line.
    delete this;
    return 0;
  }

 private:
  JobServices::Requests requests_;
  CString homeworkId_, resourceId_;
  int seconds_;
  bool reset_;
};

}  // namespace

int HomeworkUseTime::SendUseTime(const JobServices::Requests& requests, const CString& homeworkId, const CString& resourceId, int seconds, bool reset) {
  VEK_LOG(LOG_INFO, "homeworktime, setend, id=%s, kill=%d, cost=%d, _reset=%d", homeworkId.GetString(), 0, seconds,
          reset ? 1 : 0);
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "resource_id", resourceId);
  AddRequestParam(params, "homework_id", homeworkId);
  CString useText;
  useText.Format("%d", seconds);
  AddRequestParam(params, "use_time", useText);
  AddRequestParam(params, "reset", "0");
  AddRequestParam(params, "version", 2);
  AddRequestParam(params, "token", requests.Token());
  int attempts = 0;
  while (attempts < 3) {
    ++attempts;
    CString body, msg;
    int code = -1;
    // A true result means that some reply came, whatever its code, and ends the loop. A first
    // answer gives 1 attempt; three sends without a reply give 3.
    if (requests.Send("m/homework/set-use-time", params, body, code, msg)) break;
  }
  return attempts;
}

int HomeworkUseTime::SetEnd(const JobServices::Requests& requests, CHomeworkTime& keeper, const CString& homeworkId, bool reset, bool updateLastUse,
                            bool send) {
  // Read before EndTiming, which can clear the timed homework, so that the log lines below name
  // the one that was running when the stop came.
  const CString timed = keeper.TimedHomework();
  const std::int64_t now = CHomeworkTime::Now();
  CString resourceId;
  int seconds = 0;
  // EndTiming fills resourceId and seconds for a stop that counts. The other two results return
  // before anything is sent or stored.
  switch (keeper.EndTiming(homeworkId, reset, now, resourceId, seconds)) {
    case CHomeworkTime::EndResult::Invalid:
      VEK_LOG(LOG_INFO, "CHomeworkTime - invalid homeworkid [%s] [%s]", timed.GetString(), homeworkId.GetString());
      return 0;
    case CHomeworkTime::EndResult::Mismatch:
      VEK_LOG(LOG_INFO, "homeworktime, setend, id=%s, reset=%d, bUpdateLastUseTime=%d", homeworkId.GetString(),
              reset ? 1 : 0, updateLastUse ? 1 : 0);
      VEK_LOG(LOG_ERROR, "CHomeworkTime - homeworkid not match [%s] [%s]", timed.GetString(), homeworkId.GetString());
      return 0;
    case CHomeworkTime::EndResult::Ended: break;
  }
  VEK_LOG(LOG_INFO, "homeworktime, setend, id=%s, reset=%d, bUpdateLastUseTime=%d", homeworkId.GetString(),
          reset ? 1 : 0, updateLastUse ? 1 : 0);
  if (send) {
    auto* report = new UseTimeReport(requests, homeworkId, resourceId, seconds, reset);
    // After an accepted post the report may already have run and deleted itself, so it is not
    // touched again here. Only a refusal leaves it with this method, which passes it on or deletes
    // it.
    if (!VekGlobal::GetThreadPool().PostRequest(report)) {
      // A pool that refused the report (stopped): a job of the program's own (dropped when the
      // program ends).
      if (!win::JobExecutor::Program().Run([report] { report->Execute(); })) delete report;
    }
  }
  HomeworkList::SaveUseTime(homeworkId, seconds, updateLastUse);
  return 0;
}

void HomeworkUseTime::Install(const JobServices::Requests& requests, CHomeworkTime& keeper) {
  InstallHomeworkTimeReader(keeper, ResourceRows::Of(requests));
  // The keeper is held by reference and must outlive the sink, while requests is copied and may go
  // away after Install.
  keeper.SetEndSink([&keeper, requests](const CString& id, bool reset, bool updateLastUse, bool send) {
    SetEnd(requests, keeper, id, reset, updateLastUse, send);
  });
}
