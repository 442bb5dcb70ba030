#pragma once
// CSymbolLearnWnd ("SymbollearnWnd", "Layout\Symbol\SymbolLearning.xml", product title +
// "-音标练习-学习页"): the learning page of one phonetic-symbol paper. It shows the paper's first
// introduction page ("%s\%s\intro\*.html" of the resource root and the publish number, else
// "about:blank") in "cefLearn"; once it has loaded (timer 1045, then 1192) a paper complete at
// exactly 100 gets its stars ("setChallengeStar"). The page's commands (1191) start the challenge
// (1187 in place of this window), record and replay the student's own voice (never scored or
// uploaded), open the answer card with the from-learning flag (1257) and stop the replay.
#include <atomic>
#include <memory>

#include "client/core/window_openers_front.h"
#include "client/frame/frame_skeleton.h"
#include "client/core/mic_recorder.h"
#include "platform/mfc/cstring.h"

class FrameMakers;
class ProgramConfigRecord;
class CMediaPlayer;
struct RunState;

class CSymbolLearnWnd : public FrameSkeleton {
 public:
  static constexpr const char* kClassName = "SymbollearnWnd";
  static constexpr UINT_PTR kTimerPageLoaded = 1045;
  static constexpr UINT kPageLoaded = 1192;

  // The homework id, the publish number, the run's window openers (the recording's check), the
  // run's state (the item window's kind it writes, which the page bridge reads) and the data folder
  // its pages and the translation file are in (the run's configuration's).
  CSymbolLearnWnd(CString homeworkId, CString publishNo, const WindowOpeners& openers, RunState& run,
                  CString dataFolder);
  ~CSymbolLearnWnd() override;
  // Registers the frame class "CSymbolLearnWnd" (its values: homework id, publish number); the
  // maker keeps the run's openers, state and configuration by reference and hands each page a copy
  // of the openers, the state and the configuration's data folder.
  static void RegisterMaker(FrameMakers& makers, const WindowOpeners& openers, RunState& run,
                            const ProgramConfigRecord& config);
  static CString WindowTitle();

  DuiLib::LPCTSTR GetWindowClassName() const override { return kClassName; }
  // Page command 1..6 (OnChanllengeClicked, OnClickRecord, OnClickStop, OnClickReplay,
  // OnClickLastEffort, OnStopAudio); other values do nothing.
  void OnPageCommand(int command);
  const CString& RecordingPath() const { return m_recordPath; }
  CMediaPlayer* Player() const { return m_player.get(); }

 protected:
  const char* LayoutFile() const override { return "Layout\\Symbol\\SymbolLearning.xml"; }
  unsigned Routes() const override { return kSkeletonRoutes | kRouteTimer; }
  const std::vector<std::string>& ClientClasses() const override;
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  // The page: a load, a script and whether the load has ended (tests record them).
  virtual void LoadPage(const CString& url);
  virtual void RunPageScript(const CString& script);
  virtual bool IsPageReady() const { return m_pageReady->load(); }

 private:
  void ShowChallengeStar();
  void PostRequest(UINT message, bool fromLearning);

  CString m_pubNo;
  CString m_homeworkId;
  const WindowOpeners m_openers;
  RunState& m_runState;
  const CString m_dataFolder;
  CString m_recordPath;
  CMicRecorder m_recorder;
  std::unique_ptr<CMediaPlayer> m_player;
  DuiLib::CControlUI* m_video = nullptr;
  DuiLib::CControlUI* m_page = nullptr;  // "cefLearn"
  std::shared_ptr<std::atomic<bool>> m_pageReady = std::make_shared<std::atomic<bool>>(false);
};
