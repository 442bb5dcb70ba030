// A read-write exam loaded behind the loading window: a pool job fetches the structure, the
// answers and scores (with the last complete attempt for exams of module type "10") and the
// compositions' information, fills the read-write windows' shared data and asks the main window
// to open the exam. The job and the caller share one record: once the caller has the loading
// window's answer (the job's code, or -1 when the window gave up), a job that ends later neither
// closes a loading window nor opens the exam.
#include <memory>
#include <mutex>

#include "client/core/frame_util.h"
#include "client/core/log.h"
#include "client/core/main_wnd_records.h"
#include "client/core/thread_pool.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/essay_table.h"
#include "client/db/read_write_table.h"
#include "client/practice/Write/write_shared_data.h"
#include "client/practice/Write/write_util.h"
#include "client/server/essay_req.h"
#include "client/server/read_write_req.h"
#include "platform/win/window.h"

namespace {

constexpr const char* kNetworkError = "网络错误，请重试!";

struct ExamLoad {
  std::mutex lock;
  bool decided = false;  // the caller has its answer
  bool opened = false;   // the job asked the main window to open the exam
};

class WriteExamLoadJob : public ThreadRequest {
 public:
  WriteExamLoadJob(std::shared_ptr<ExamLoad> load, CString moduleType, CString examId, CString pageText)
      : load_(std::move(load)), moduleType_(std::move(moduleType)), examId_(std::move(examId)),
        pageText_(std::move(pageText)) {}

  int Execute() override {
    const bool withLast = moduleType_ == "10";
    int code = ReadWriteReq::LoadExamStruct({examId_}, "");
    if (code == 0) {
      code = withLast ? ReadWriteReq::GetScoreDetailWithLast(examId_, "")
                      : ReadWriteReq::GetScoreDetail(examId_, "", false);
    }
    std::shared_ptr<RWDataStruct::UISharedData> data;
    if (code == 0) {
      std::vector<EssayRow> essays;
      EssayTbl::GetExamEssays(examId_, essays);
      for (const EssayRow& essay : essays) EssayReq::GetEssayInfo(essay.EssayID, true);  // its answer is not used
      RWStructRow row;
      CReadWriteTable::getStruct(examId_, row);
      data = std::make_shared<RWDataStruct::UISharedData>();
      data->homeworkId = examId_;
      data->name = row.Name;
      data->point = row.Point;
      data->pointOrNone = row.PointLast;
      data->totalPoint = row.TotalPoint;
      data->average = row.AvgPoint;
      data->averageOrNone = row.AvgPointLast;
      data->completion = row.Complete;
      data->difficulty = row.DifficultyRate;
    }
    {
      std::lock_guard<std::mutex> guard(load_->lock);
      if (load_->decided) {
        // The loading window gave up on the job: the student saw the error box already.
        VEK_LOG(LOG_WARNING, "read-write exam %s loaded after the loading window closed (code %d): not opened",
                examId_.GetString(), code);
      } else {
        if (data) {
          SetUISharedData(data);
          auto* request = new MainWndMsgParam;  // the main window frees it
          request->recreate = true;
          request->sourceTitle = pageText_;
          const UINT message = withLast ? WM_OPEN_WRITE_SELECT : WM_OPEN_WRITE_HOME;
          HWND main = VekGlobal::mainWindow.load();
          if (main != nullptr && ::PostMessage(main, message, reinterpret_cast<WPARAM>(request), 0)) {
            load_->opened = true;
          } else {
            delete request;
          }
        }
        FrameUtil::CloseLoading(code);
      }
    }
    delete this;
    return code;
  }

 private:
  std::shared_ptr<ExamLoad> load_;
  CString moduleType_;
  CString examId_;
  CString pageText_;
};

}  // namespace

void WriteUtil::LoadWriteExam(const CString& moduleType, const CString& examId, const CString& /*secondText*/,
                              const CString& pageText) {
  auto load = std::make_shared<ExamLoad>();
  auto* job = new WriteExamLoadJob(load, moduleType, examId, pageText);
  HWND main = VekGlobal::mainWindow.load();
  int code = -1;
  if (VekGlobal::GetThreadPool().PostRequest(job)) {
    code = FrameUtil::ShowLoading(main, 0, 0);
  } else {
    delete job;
  }
  {
    std::lock_guard<std::mutex> guard(load->lock);
    load->decided = true;
    // A job that opened the exam just as the loading window gave up has succeeded.
    if (load->opened) code = 0;
  }
  if (code != 0) FrameUtil::ShowInfo(main, kNetworkError, "确定", -1, -1, 0, false, true);
}
