// The engine batch test's window.
#include "client/core/data_folder.h"
#include "client/core/forced_end.h"
#include "client/core/local_files.h"
#include "client/scoring/engine_test_wnd.h"

#include <cjson/cJSON.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "client/core/message_window.h"
#include "client/core/window_messages.h"
#include "client/scoring/ai_cloud_task.h"
#include "client/ui/frame_makers.h"
#include "platform/win/copydata.h"
#include "platform/win/job_executor.h"

using namespace DuiLib;

// The quit message posted at WM_DESTROY ends the message loop and the program's own end follows;
// should anything keep the process from ending, it is ended a few seconds later all the same.
std::function<void()> CEngineTest::endProcess = [] {
  // Runs on a job thread, so the wait doesn't hold up the window's own thread. The lambda captures
  // nothing, since the window object is already deleted when it is called.
  win::JobExecutor::Program().Run([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(CEngineTest::kForcedEndDelayMs));
    ForcedEnd::ForceCloseProgram();
  });
};

CEngineTest::CEngineTest(std::string dataFile, bool autoStart, CAICloudEngine& cloud)
    : handler_(std::make_shared<CEngineHandler>(cloud)), dataFile_(std::move(dataFile)), autoStart_(autoStart),
      cloud_(cloud) {
  CAICloudEngine* engine = &cloud;
  // The login is posted, not run in the constructor, so it happens once the message loop takes it
  // up. It captures the facade's address and not this, so it doesn't depend on the window still
  // being there. A setting with no leading number logs in with type 0.
  CMessageWindow::Post(nullptr, [engine] {
    engine->Init(std::atoi(DataFolder::GetTestIniValue("AICloud", "sdk_type").GetString()));
  });
}

CEngineTest::~CEngineTest() = default;

// A control the layout doesn't have stays null, which is why each use of these pointers tests it
// first.
void CEngineTest::InitWindow() {
  edDataFile_ = m_pm.FindControl("EdDataFile");
  btnStart_ = m_pm.FindControl("BtnStart");
  lblTotal_ = m_pm.FindControl("LblTotal");
  lblSuccess_ = m_pm.FindControl("LblSuccess");
  lblFail_ = m_pm.FindControl("LblFail");
  handler_->SetWindow(m_hWnd);
  if (!dataFile_.empty() && edDataFile_) edDataFile_->SetText(dataFile_.c_str());
}

void CEngineTest::OnWindowInit(TNotifyUI&) {
  // Auto-start presses the button itself, so it takes the same path through OnClick and StartRun
  // as a user's click.
  if (autoStart_ && btnStart_) btnStart_->Activate();
}

void CEngineTest::OnClick(TNotifyUI& msg) {
  if (!msg.pSender) return;
  const std::string name = msg.pSender->GetName().GetData();
  if (name == "BtnClose") {
    Close();
  } else if (name == "BtnStart") {
    StartRun();
  }
}

void CEngineTest::ResetCounters() {
  handler_->Reset();
  if (lblTotal_) lblTotal_->SetText("总任务数: 0");
  if (lblSuccess_) lblSuccess_->SetText("成功数: 0");
  if (lblFail_) lblFail_->SetText("失败数: 0");
}

void CEngineTest::StartRun() {
  // Clearing comes before the checks, so a start that is refused leaves zeros and not the last
  // run's counts.
  ResetCounters();
  const CString path = edDataFile_ ? CString(edDataFile_->GetText().GetData()) : CString();
  if (path.IsEmpty() || !LocalFiles::FileExists(path)) {
    ::MessageBox(m_hWnd, "输入正确的文件路径", "", MB_ICONERROR);
    return;
  }
  if (handler_->Start(path) == 0) {
    ::MessageBox(m_hWnd, "数据格式异常", "", MB_ICONERROR);
    return;
  }
  if (lblTotal_) lblTotal_->SetText(("总任务数: " + std::to_string(handler_->Total())).c_str());
  // Stays disabled until WM_ENGINE_BATCH_DONE, so a click can't reset the counters in the middle
  // of a run.
  if (btnStart_) btnStart_->SetEnabled(false);
}

LRESULT CEngineTest::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (uMsg == WM_COPYDATA) {
    bHandled = TRUE;
    const std::string text = win::CopyDataText(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    cJSON* reply = cJSON_Parse(text.c_str());
    // Text that is not JSON is counted neither as a success nor as a failure; the sender gets -1.
    if (!reply) return -1;
    // OnResult only borrows the parsed tree, which is freed right after. Its answer picks both the
    // counter and the label to refresh.
    const bool success = handler_->OnResult(reply);
    cJSON_Delete(reply);
    const int count = success ? handler_->Successes() : handler_->Failures();
    DuiLib::CControlUI* label = success ? lblSuccess_ : lblFail_;
    const std::string labelText = (success ? "成功数: " : "失败数: ") + std::to_string(count);
    // The sender waits in its send until this handler returns, so the label is updated later by a
    // posted call. The text is built now and captured by value, as the locals are gone by then.
    CMessageWindow::Post(m_hWnd, [label, labelText] {
      if (label) label->SetText(labelText.c_str());
    });
    return 1;
  }
  if (uMsg == WM_ENGINE_BATCH_DONE) {
    bHandled = TRUE;
    // Enabled before the message box, which does not return until the user dismisses it; the
    // result file opens after that.
    if (btnStart_) btnStart_->SetEnabled(true);
    ::MessageBox(m_hWnd, "完成", "", MB_ICONINFORMATION);
    handler_->OpenResultFile();
    return 0;
  }
  return FrameSkeleton::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
}

LRESULT CEngineTest::OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // Both closing and destroying can arrive here, and only the latter may end the message loop.
  if (uMsg == WM_DESTROY) ::PostQuitMessage(0);
  return FrameSkeleton::OnClose(uMsg, wParam, lParam, bHandled);
}

void CEngineTest::OnFinalMessage(HWND hWnd) {
  CAICloudEngine& cloud = cloud_;  // the window object goes with the next line
  FrameSkeleton::OnFinalMessage(hWnd);  // deletes the window object
  // From here on no member may be touched: only the local reference and the static endProcess are
  // still valid.
  cloud.Uninit();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  if (endProcess) endProcess();
}

void RegisterScoringFrameMakers(FrameMakers& makers, CAICloudEngine& cloud) {
  makers.Register("CEngineTest", [&cloud](const FrameArgs& args) {
    // Made with new and never deleted here, because the window deletes itself in OnFinalMessage.
    // The paint manager handed back is part of the frame and lives just as long.
    auto* frame = new CEngineTest(args.Get<CString>(0).str(), args.Get<bool>(1), cloud);
    return MadeFrame{frame, &frame->PaintManager()};
  });
}
