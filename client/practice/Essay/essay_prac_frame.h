#pragma once
// CEssayPraticeFrame (spelled so): the window in which a student reads an essay task, picks one of
// its topics, writes the essay with a live word count, saves drafts, submits it for marking and
// reads the marked result page. Three variants by EssayPracParam::Mode: 0 a homework essay
// (Essay_HW), 1 a read-write exam essay (Essay_Write), 2 free practice (table essay).
//
// Marking and the score refresh run on a pool thread (essay_prac_job.cpp) while the window waits
// in the modal loading window. The job never touches the window: it works on a shared run record
// (the parameters and the essay text in, the results out) and the window applies the results on
// the UI thread when the loading window returns. A window closed mid-run leaves the record to the
// job; a second submit is refused while a run is outstanding.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "client/core/program_config.h"
#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/frame/frame_skeleton.h"
#include "platform/mfc/cstring.h"

class FrameMakers;
class CCefBrowserUI;
class CHomeworkTime;
namespace DuiLib {
class CRichEditUI;
class CTabLayoutUI;
class CButtonUI;
class CLabelUI;
}  // namespace DuiLib

// The parameter block the openers fill before the window is created.
struct EssayPracParam {
  int Mode = 2;  // 0 homework, 1 read-write exam, 2 free practice
  CString ExamID;
  CString HomeworkID;
  CString EssayID;
  CString Title;
  CString Cover;
  CString Instruction;
  CString Desc;  // the subject text when the essay has no topics
  CString Draft;
  double MaxScore = 0.0;
  double Point = 0.0;
  double AvgPoint = 0.0;
  CString SeqID;  // empty when never marked
  int NeedMark = 0;
  int HomeworkType = 0;  // 3: an essay the teacher marks
  int Marked = 0;
  CString ActiveChildID;
  int HasChild = 0;
  CString ChildIDList;  // topic ids separated by ","
};

// One hand-over to the pool: what the job reads and what it leaves for the window.
struct EssayRun {
  int action = 0;  // 1 submit and mark, 2 refresh the score
  EssayPracParam param;
  CString text;  // the edit box's text, read before the hand-over
  HWND window = nullptr;  // 1201 goes here (a closed window's handle is simply refused)
  WindowOpeners openers;  // the window's: the job ends their loading window
  JobServices::Requests requests;  // the window's: the marking and history requests go through them
  int historyPauseMs = 1000;  // the pause between history requests (on the platform's clock)
  // Results.
  int code = -1;
  bool marked = false;  // a mark succeeded: SeqID and Point are set
  CString SeqID;
  double Point = 0.0;
  double AvgPoint = 0.0;
  double MaxScore = 0.0;
  bool scoresFetched = false;  // the refresh found a history item (scores above, box emptied)
  CString mismatchMsg;
  std::atomic<bool> finished{false};
};

namespace essay_job {
// The job's work (pool thread): action 1 submit and mark, 2 refresh; each ends with the run's
// openers' CloseLoading(code). Answers the code.
int Run(EssayRun& run);
// The paragraph form of the essay text sent for marking: "<P>" + the text with every line break
// made "</P><P>" + "</P>".
CString Paragraphs(const CString& text);
// The attempts and the time limit of one submit.
inline constexpr int kMarkAttempts = 5;
inline constexpr std::int64_t kMarkSeconds = 300;
inline constexpr int kHistoryTries = 31;
}  // namespace essay_job

class CEssayPraticeFrame : public FrameSkeleton {
 public:
  static constexpr const char* kHostSpecialTraining = "ZxxlDetailFrame";

  // A window over the run's homework use-time keeper and configuration (which outlive it; the
  // configuration's service address and test switch choose the result page's host); its job's
  // requests go through requests (a copy of the run's request services).
  CEssayPraticeFrame(CHomeworkTime& homeworkTime, const WindowOpeners& openers, const ProgramConfigRecord& config,
                     const JobServices::Requests& requests);
  ~CEssayPraticeFrame() override;

  // The maker "CEssayPraticeFrame": arguments host name, open-on-result flag, parameter block.
  static void RegisterMaker(FrameMakers& makers, CHomeworkTime& homeworkTime, const WindowOpeners& openers,
                            const ProgramConfigRecord& config, const JobServices::Requests& requests);

  void SetParam(EssayPracParam param) { m_param = std::move(param); }
  void SetOpenOnResult(int flag) { m_openOnResult = static_cast<unsigned char>(flag); }
  void SetHostName(const CString& name) { m_hostName = name; }

  LPCTSTR GetWindowClassName() const override { return "EssayPraticeWnd"; }
  void Notify(DuiLib::TNotifyUI& msg) override;

  // The number of words of a text: line breaks count as spaces, runs of spaces as one.
  static int CountWords(const CString& text);
  // The result page's address for the environment type (1 test host, 2 secure production, 3
  // plain production; empty otherwise; a deployment's own service, named by the configuration, in
  // place of the shipped hosts), the sequence id percent-encoded.
  static CString ResultUrl(int envType, const CString& seqId, const ProgramConfig& config);

  // ---- what the window does (UI thread); public for the window's tests ----
  void OnTopicSelected(DuiLib::TNotifyUI& msg);
  void OnTopicClick(DuiLib::TNotifyUI& msg);
  void OnCloseClick();
  void SaveDraft(bool force);
  void ClearEssay();
  void Submit();
  void ShowMarkedResult(const CString& seqId);
  void LoadResultPage(const CString& seqId);
  void ShowMarkFailed();
  void ViewLastScore();
  void ShowPage(int page);
  void ShowUnderPanel(int page);
  void ShowUseTime(bool show);
  void UpdateUseTime();
  void UpdateWordCount();
  int GetWordCount() const;

  const EssayPracParam& Param() const { return m_param; }
  bool MarkedFlag() const { return m_markedFlag != 0; }
  bool RunOutstanding() const { return m_run && !m_run->finished.load(); }
  int ViewPage() const;
  int UnderPanel() const;

 protected:
  const char* LayoutFile() const override { return "Layout\\Essay\\EssayPraticeFrame.xml"; }
  unsigned Routes() const override { return kSkeletonRoutes | kRouteTimer; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  void InitTopic();
  // Hands a run of the action to the pool and waits in the loading window; answers its code,
  // or -1 when the run could not start (one still outstanding, or the pool refused it).
  int RunJob(int action, int timeoutMs);
  void ApplyRun(const EssayRun& run);
  DuiLib::CControlUI* Find(const char* name) const;

  EssayPracParam m_param;
  CHomeworkTime& m_homeworkTime;
  // The run's window openers, handed by the maker (and to the pool job's run).
  const WindowOpeners m_openers;
  const ProgramConfigRecord& m_config;
  // The run's request services, handed by the maker (a copy; and to the pool job's run).
  const JobServices::Requests m_requests;
  unsigned char m_markedFlag = 0;
  unsigned char m_openOnResult = 0;
  unsigned char m_hadDraft = 0;
  unsigned char m_statRecorded = 0;
  CString m_mismatchMsg;
  CString m_hostName;
  std::shared_ptr<EssayRun> m_run;

  DuiLib::CControlUI* m_lbTitle = nullptr;
  DuiLib::CControlUI* m_lbTextCount = nullptr;
  DuiLib::CControlUI* m_lbEdit = nullptr;
  DuiLib::CTabLayoutUI* m_tbUnderPannel = nullptr;
  DuiLib::CTabLayoutUI* m_tbViewPage = nullptr;
  DuiLib::CRichEditUI* m_edPratice = nullptr;
  DuiLib::CControlUI* m_btnSubmit = nullptr;
  DuiLib::CControlUI* m_btnScore = nullptr;
  DuiLib::CControlUI* m_btnPratice = nullptr;
  DuiLib::CControlUI* m_btnMax = nullptr;
  DuiLib::CControlUI* m_btnRestore = nullptr;
  DuiLib::CControlUI* m_btnClose = nullptr;
  CCefBrowserUI* m_cefResult = nullptr;
  CCefBrowserUI* m_cefSubject = nullptr;
};
