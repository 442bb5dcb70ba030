// A read-write exam loaded behind the loading window: a pool job fetches the structure, the
// answers and scores (with the last complete attempt for exams of module type "10") and the
// compositions' information, fills the read-write windows' shared data and asks the main window
// to open the exam. The score refresh of an exam (1255) is a job of the same kind.
//
// Every such job and its caller share one record: once the caller has the loading window's
// answer (the job's code, or -1 when the window gave up), a job that ends later neither closes a
// loading window nor publishes what it found (logged).
#include <memory>

#include "client/core/log.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/thread_pool.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/essay_table.h"
#include "client/db/read_write_table.h"
#include "client/practice/Write/write_shared_data_holder.h"
#include "client/practice/Write/write_util.h"
#include "client/server/essay_req.h"
#include "client/server/read_write_req.h"
#include "platform/base/mutex.h"
#include "platform/win/window.h"

namespace {

constexpr const char* kNetworkError = "网络错误，请重试!";

struct LoadingRecord {
  vek::Mutex lock;
  bool decided GUARDED_BY(lock) = false;    // the caller has its answer
  bool published GUARDED_BY(lock) = false;  // the job published its result while the caller waited
};

// The exam's RW_Struct values in a copy of the shared data.
std::shared_ptr<RWDataStruct::UISharedData> WithExamScores(const RWDataStruct::UISharedData& base,
                                                           const CString& examId) {
  RWStructRow row;
  CReadWriteTable::getStruct(examId, row);
  auto data = std::make_shared<RWDataStruct::UISharedData>(base);
  data->homeworkId = examId;
  data->name = row.Name;
  data->point = row.Point;
  data->pointOrNone = row.PointLast;
  data->totalPoint = row.TotalPoint;
  data->average = row.AvgPoint;
  data->averageOrNone = row.AvgPointLast;
  data->completion = row.Complete;
  data->difficulty = row.DifficultyRate;
  return data;
}

// Asks the main window to open one of the exam's windows; false when the post failed.
bool PostOpen(HWND main, UINT message, const CString& pageText) {
  auto request = std::make_unique<MainWndMsgParam>();  // the main window frees it
  request->recreate = true;
  request->sourceTitle = pageText;
  return msgpayload::Post(main, message, std::move(request));
}

}  // namespace

int WriteUtil::RunBehindLoading(WindowOpeners openers, HWND owner, const CString& label, std::function<int()> work,
                                std::function<bool(int code)> publish) {
  auto record = std::make_shared<LoadingRecord>();
  auto* job = new FunctionRequest([record, label, openers, work = std::move(work), publish = std::move(publish)] {
    const int code = work();
    vek::MutexLock guard(record->lock);
    if (record->decided) {
      // The loading window gave up on the job: the student saw its answer already.
      VEK_LOG(LOG_WARNING, "%s after the loading window closed (code %d): not applied", label.GetString(), code);
      return;
    }
    if (publish) record->published = publish(code);
    openers.CloseLoading(code);
  });
  int code = -1;
  if (VekGlobal::GetThreadPool().PostRequest(job)) {
    code = openers.ShowLoading(owner, 0, 0);
  } else {
    delete job;
  }
  vek::MutexLock guard(record->lock);
  record->decided = true;
  // A job that published just as the loading window gave up has succeeded.
  if (record->published) code = 0;
  return code;
}

void WriteUtil::LoadWriteExam(WindowOpeners openers, const CString& moduleType, const CString& examId,
                              const CString& /*secondText*/, const CString& pageText,
                              const JobServices::Requests& requests, WriteSharedData& shared) {
  const bool withLast = moduleType == "10";
  auto data = std::make_shared<std::shared_ptr<RWDataStruct::UISharedData>>();
  HWND main = openers.MainWindow();
  const int code = RunBehindLoading(
      openers, main, "read-write exam " + examId + " loaded",
      [examId, withLast, data, requests] {
        int result = ReadWriteReq::LoadExamStruct(requests, {examId}, "");
        if (result == 0) {
          result = withLast ? ReadWriteReq::GetScoreDetailWithLast(requests, examId, "")
                            : ReadWriteReq::GetScoreDetail(requests, examId, "", false);
        }
        if (result != 0) return result;
        std::vector<EssayRow> essays;
        EssayTbl::GetExamEssays(examId, essays);
        for (const EssayRow& essay : essays) EssayReq::GetEssayInfo(requests, essay.EssayID, true);  // its answer is not used
        *data = WithExamScores(RWDataStruct::UISharedData(), examId);
        return 0;
      },
      [data, withLast, pageText, main, &shared](int result) {
        if (result != 0 || !*data) return false;
        shared.Replace(*data);
        return PostOpen(main, withLast ? WM_OPEN_WRITE_SELECT : WM_OPEN_WRITE_HOME, pageText);
      });
  if (code != 0) openers.ShowInfo(main, kNetworkError, "确定", -1, -1, 0, false, true);
}

int WriteUtil::ReloadExamScores(WindowOpeners openers, const CString& examId, const JobServices::Requests& requests,
                                WriteSharedData& shared) {
  HWND owner = ::GetActiveWindow();
  if (owner == nullptr) owner = openers.MainWindow();
  auto data = std::make_shared<std::shared_ptr<RWDataStruct::UISharedData>>();
  return RunBehindLoading(
      openers, owner, "read-write scores of " + examId + " refreshed",
      [examId, data, requests, &shared] {
        // The stored answers are rewritten from the service's record of the exam.
        CReadWriteTable::clearInputs();
        const int result = ReadWriteReq::GetScoreDetailWithLast(requests, examId, "");
        if (result == 0) *data = WithExamScores(*shared.Current(false), examId);
        return result;
      },
      [data, main = openers.MainWindow(), &shared](int result) {
        if (result != 0 || !*data) return false;
        shared.Replace(*data);
        return PostOpen(main, WM_OPEN_WRITE_SELECT, CString());
      });
}

int WriteUtil::ReloadOwnPractice(const JobServices::Requests& requests, WriteSharedData& shared, const CString& examId,
                                 bool viewLast) {
  CReadWriteTable::resetResults(true, examId);
  const int code = ReadWriteReq::GetScoreDetail(requests, examId, "", viewLast);
  RWStructRow row;
  CReadWriteTable::getStruct(examId, row);
  shared.Update([&row, viewLast](RWDataStruct::UISharedData& data) {
    data.point = viewLast ? row.PointLast : row.Point;
    data.average = viewLast ? row.AvgPointLast : row.AvgPoint;
    data.totalPoint = row.TotalPoint;
    data.completion = row.Complete;
    data.name = row.Name;
  });
  return code;
}
