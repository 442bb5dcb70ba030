#pragma once
// CPracticeItemFrameWnd: synchronised practice ("同步练习"). The left side lists the paper's items,
// the middle shows the current item's page, the bottom panel holds the material audio
// ("ListenBtn"), the record button, the recording playback ("ReplayBtn"), the translation option
// and the item navigation. The student starts and stops each recording; the window has it scored
// (one request at a time), stores the result and shows score, sub-scores and marked-up text.
//
// Files: practice_item_frame.cpp (the window, tree, item display, listening, translation, redo),
// practice_scoring.cpp (recording, the scoring request, replies, time-out and the result display).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/exam/common_frame_wnd.h"

class FrameMakers;
struct TaskResource;

class CPracticeItemFrameWnd : public CCommonFrameWnd {
 public:
  // Timers of this window.
  static constexpr UINT kRecordClockTimer = 1001;  // 1000 ms
  static constexpr UINT kScoreTimeoutTimer = 1004;
  // The guard after a stored result until the display is refreshed (ms).
  static constexpr int kStoreGuardMs = 10000;
  // The wait after a resubmission and for categories without a wait setting (ms).
  static constexpr int kDefaultScoreWaitMs = 30000;

  // What the window keeps per item beyond the common record (by the item's number).
  struct ItemExtra {
    CString itemText;   // the item text with its markup
    CString audioFile;  // the material audio's file name
    CString pageFile = "Word.html";
    CString recordPath;  // full path of the latest recording
    int recordLimit = 0;  // seconds; below 1: the category's default
  };

  // A window over the run's job services and homework use-time keeper (which outlive it).
  CPracticeItemFrameWnd(const JobServices& services, CHomeworkTime& homeworkTime, RunState& run,
      const WindowOpeners& openers);
  ~CPracticeItemFrameWnd() override;

  // The frame maker of "CPracticeItemFrameWnd" (the practice opener's arguments).
  // The maker of the window; each window made gets a copy of the services (kept by reference:
  // the run's, which outlive the maker) and the run's homework use-time keeper.
  static void RegisterMaker(FrameMakers& makers, const JobServices& services, CHomeworkTime& homeworkTime,
                            RunState& run,
      const WindowOpeners& openers);
  // The product title followed by "-同步练习".
  static CString WindowTitle();
  // The record limit a category falls back to when the item has none (seconds).
  static int RecordLimitFor(const CString& category, int limit);
  // The window's reject rule: a reject code with "resultfs" at least the threshold is cleared to
  // 0; the code that stays non-zero is an error.
  static int PracticeMsgCode(int msgCode, double resultFs, double threshold);

  // ---- the window kit's hooks and the frame's -----------------------------------------------------
  DuiLib::LPCTSTR GetWindowClassName() const override { return "NorvVekPractice"; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  void Init() override;
  void SelectTreeItem() override;
  void BuildItemTree() override;
  void RefreshSelectionStatus() override;
  void ShowResult(int mode) override;
  void RestartPractice() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  void OnItemClick(DuiLib::TNotifyUI& msg) override;
  void OnSetFocus(DuiLib::TNotifyUI& msg) override;
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnCopyData(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  void PlayMaterialAudio(int action) override;
  void PlayRecording(int action) override;

  // ---- recording and scoring (practice_scoring.cpp) ---------------------------------------------
  void StartRecording();
  void StopRecording();
  // Sends the finished recording for scoring; 1.
  int SubmitScoreTask();
  // A scoring reply's text: 0 handled, -1 not JSON.
  int HandleReplyText(const CString& text);
  void OnScoreTimeout();

  // ---- state the tests read ----------------------------------------------------------------------
  const CString& CurrentTaskId() const { return m_taskId; }
  bool IsBusy() const { return m_busy; }
  bool IsUnitPaper() const { return m_unitPaper != 0; }
  int LastPractisedItem() const { return m_lastItemId; }
  const ItemExtra* CurrentExtra() const;
  const std::vector<PracticeItemInfo*>& Items() const { return m_sel.items; }
  // Which record-control state shows: 0 idle, 1 recording, 2 scoring.
  enum class RecordState { Idle, Recording, Scoring };
  void SetRecordState(RecordState state);

 protected:
  // The page: loading a file and running a script (the tests record them).
  virtual void LoadPage(const CString& url);
  virtual void RunPageScript(const CString& script);
  // The recorder's start; the tests' recorder stands in for the device when they replace it.
  virtual void StartRecorder(const CString& path);

 private:
  void BindControls();
  CString TranslationPagePath() const;
  void UpdateTranslationOption();
  void ShowMaterialPlaying(bool playing);
  void ShowRecordingPlaying(bool playing);
  void OnRedoClick(const CString& data);
  void OnTreeNodeClick(const CString& name);
  void ShowItemScores();
  // Fetches the item's files still on the server under the loading window; false when this
  // window was closed meanwhile.
  bool FetchServerFiles(const std::vector<CString>& entries);
  void WriteErrorLog(int resultStatus, const CString& markType, const CString& memo, int useTimeMs);
  void StoreResult(const struct ScoreReply& reply, double engineScore, const struct ScoreResultDetail& detail);
  std::shared_ptr<TaskResource> MakeTask() const;
  CString PprPathOf(const PracticeItemInfo& item) const;
  ItemExtra* ExtraOf(const PracticeItemInfo* item);

  DuiLib::CControlUI* m_remarkBtn = nullptr;
  DuiLib::CControlUI* m_remarkTxt = nullptr;
  DuiLib::CControlUI* m_treeEx = nullptr;
  DuiLib::CControlUI* m_underBrowser = nullptr;
  DuiLib::CControlUI* m_recordBtn = nullptr;
  DuiLib::CControlUI* m_listenGif = nullptr;
  DuiLib::CControlUI* m_replayGif = nullptr;
  DuiLib::CControlUI* m_translateBtn = nullptr;
  DuiLib::CControlUI* m_translateTxt = nullptr;
  DuiLib::CControlUI* m_recodTxt = nullptr;
  DuiLib::CControlUI* m_recodingTxt = nullptr;
  DuiLib::CControlUI* m_scoreLoadingTxt = nullptr;
  DuiLib::CControlUI* m_selectedNode = nullptr;
  bool m_materialOn = false;
  bool m_recordingOn = false;
  int m_lastItemId = 0;
  int m_unitPaper = 0;
  CString m_unitTitle;
  bool m_busy = false;
  CString m_taskId;
  std::uint64_t m_recordStart = 0;  // platform clock, ms
  std::vector<ItemExtra> m_extra;  // by item number - 1

  // The rules of the practice window's kind (the defaults).
  const ItemWindowStrategy m_rules{ItemWindowKind::Practice};
};
