#pragma once
// CEngineTest: the engine batch test's window (class "EngineTest", layout
// "Layout\EngineTest.xml"). A run loads the data file named in "EdDataFile", queues its tasks on
// the cloud route and counts the replies that arrive as WM_COPYDATA; message 99999 ends the
// run ("完成") and opens the result file. Closing the window ends the process.
#include <functional>
#include <memory>
#include <string>

#include "client/frame/frame_skeleton.h"
#include "client/scoring/engine_batch.h"

class FrameMakers;

class CEngineTest : public FrameSkeleton {
 public:
  // The run goes through the cloud route's facade given (the run's), logged in at once and
  // logged out when the window goes.
  CEngineTest(std::string dataFile, bool autoStart, CAICloudEngine& cloud);
  ~CEngineTest() override;

  DuiLib::LPCTSTR GetWindowClassName() const override { return "EngineTest"; }
  void OnFinalMessage(HWND hWnd) override;
  // WM_DESTROY also posts the quit message.
  LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

  CEngineHandler& Handler() { return *handler_; }
  // What ends the process (exit code 0) once the window is gone: the quit message lets the
  // program end in order, and a forced end follows after kForcedEndDelayMs should it not.
  static constexpr int kForcedEndDelayMs = 5000;
  static std::function<void()> endProcess;

 protected:
  const char* LayoutFile() const override { return "Layout\\EngineTest.xml"; }
  void InitWindow() override;
  void OnWindowInit(DuiLib::TNotifyUI& msg) override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  void ResetCounters();
  void StartRun();

  std::shared_ptr<CEngineHandler> handler_;
  std::string dataFile_;
  bool autoStart_ = false;
  CAICloudEngine& cloud_;
  DuiLib::CControlUI* edDataFile_ = nullptr;
  DuiLib::CControlUI* btnStart_ = nullptr;
  DuiLib::CControlUI* lblTotal_ = nullptr;
  DuiLib::CControlUI* lblSuccess_ = nullptr;
  DuiLib::CControlUI* lblFail_ = nullptr;
};

// Registers the window's maker with the window factory ("CEngineTest": data file, auto-start),
// each window made on the run's cloud route facade (which outlives the makers).
void RegisterScoringFrameMakers(FrameMakers& makers, CAICloudEngine& cloud);
