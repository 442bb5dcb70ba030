#pragma once
// CFollowResultWnd: the result page of one follow-read text ("UIFollowResultWnd",
// "Layout\Follow\FollowResultWnd.xml", title product + "-课文跟读-结果页"), opened by 1207 with the
// request and its extra (the title of the window to return to, whether to show "BtnFinish" and
// "BtnFix"). It shows the completion title, the total score with its stars, the dimension scores
// (completeness, fluency, accuracy, and the standard score when the service shows it; stress is
// never shown) and one row per sentence (CFollowResultHandler) with its score and its text, the
// wrongly read words marked, where the model sentence and the student's recording replay. The
// buttons lead on by where the page came from: finish, redo single sentences (1309), the next
// round of a homework read several times (1309 or 1208), fixing in correction mode (1208) or the
// next wrong item (1287), the wrong-answer book, the homework rank, close (back by the return
// title). Recordings missing on disk are fetched on the page's worker thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/frame/frame_skeleton.h"
#include "client/core/job_services.h"
#include "client/core/thread_worker.h"
#include "client/core/window_openers_front.h"
#include "client/db/resource_tables.h"
#include "client/db/word_table.h"
#include "client/practice/follow/follow_result_handler.h"

class FrameMakers;
class CHomeworkTime;
class CMediaPlayer;
class HomeworkPracticeState;
class ProgramConfigRecord;
class ResourceRows;

// What the opener hands the page (the request's fields by role, the extra's three values).
struct FollowResultRequest {
  CString homeworkId;
  CString textId;
  CString correctionText;  // text4
  bool correction = false;  // mode 4 or 5
  bool mode5 = false;
  int number2 = 0;
  int number1 = 1;
  std::vector<CString> wrongItemIds;
  bool sentenceRedo = false;  // option5
  CString returnTitle;
  bool showFinish = false;
  bool showFix = false;
};

class CFollowResultWnd : public FrameSkeleton {
 public:
  // A page over the run's homework use-time keeper, the run's resource rows and the run's
  // homework practice state (which outlive it; the practice state's last completion joins the
  // latest time shown for a homework); the scores it shows come from the score tables in use of
  // the tables handed (the run's job services' tables); whether the standard score shows, from
  // the service's client settings of the run's configuration handed (which outlives it). A
  // recording missing on disk is fetched with the transfer inputs handed (the run's request
  // services').

  CFollowResultWnd(FollowResultRequest request, CHomeworkTime& homeworkTime, const WindowOpeners& openers,
                   const ResourceRows& rows, const JobServices::Tables& tables, const HomeworkPracticeState& practice,
                   const ProgramConfigRecord& config, TransferInputs transfer);

  ~CFollowResultWnd() override;
  DuiLib::LPCTSTR GetWindowClassName() const override { return "UIFollowResultWnd"; }

  // Each page gets the transfer inputs of the request services handed (the run's, which outlive
  // the makers).
  static void RegisterMaker(FrameMakers& makers, CHomeworkTime& homeworkTime, const WindowOpeners& openers,
                            const ResourceRows& rows,
                            const JobServices::Tables& tables, const HomeworkPracticeState& practice,
                            const ProgramConfigRecord& config, const JobServices::Requests& requests);

  static CString WindowTitle();
  // "mouseenter"/"mouseleave" of "Desc" (the score description), then the shared ones.
  void Notify(DuiLib::TNotifyUI& msg) override;
  // A dimension's text ("流畅度：%d分" ...) by kind 0..4; "" for another kind.
  static CString DimensionText(int kind, int value);
  // The width of a dimension's bar in a block of the width for a value out of 100.
  static int BarWidth(double value, int blockWidth);

  // ---- what the tests read ---------------------------------------------------------------------
  const FollowResultRequest& Request() const { return m_request; }
  CFollowResultHandler& Handler() { return m_handler; }
  CMediaPlayer* Player() { return m_player.get(); }
  double TotalScore() const { return m_total; }
  bool StandardShown() const { return m_standardShown; }
  const std::vector<WordRow>& Rows() const { return m_rows; }
  // Posted at creation (the homework's buttons); run by the tests at once.
  void SetHomeworkButtons();

 protected:
  const char* LayoutFile() const override { return "Layout\\Follow\\FollowResultWnd.xml"; }
  const std::vector<std::string>& ClientClasses() const override;
  void InitWindow() override;
  void OnWindowInit(DuiLib::TNotifyUI& msg) override;
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  void ShowResult();
  void AddDimension(int kind, int value);
  void SetFixButton();
  void SetWrongbookButton();
  void ContinueRound();
  void Finish();
  void CloseAndReturn();
  void Redo();
  void PlayModelSentence(int row, bool playing, CFollowResultHandler::StateSetter setter);
  void PlayRecording(int row, bool playing, CFollowResultHandler::StateSetter setter);
  // Plays the file from begin to end (ms; 0 end: to its end) with the row's player state.
  void Play(const CString& file, std::int64_t begin, std::int64_t end, CFollowResultHandler::StateSetter setter);
  void ResetPlayback();
  void StopPlayer();
  void RememberPageRect();
  bool IsHomework() const;
  DuiLib::CControlUI* Control(const char* name) { return m_pm.FindControl(name); }

  FollowResultRequest m_request;
  CHomeworkTime& m_homeworkTime;
  // The run's window openers, handed at construction.
  const WindowOpeners m_openers;
  // The run's resource rows: the active item's mistake_support shows the wrongbook button.
  const ResourceRows& m_resourceRows;
  // The run's job services' tables, handed at construction: the score tables in use.
  const JobServices::Tables m_tables;
  const HomeworkPracticeState& m_practice;
  // The run's configuration: its client settings' show-standard-score flag.
  const ProgramConfigRecord& m_config;
  // The run's transfer inputs, handed at construction: the recordings' downloads.
  const TransferInputs m_transfer;

  std::unique_ptr<CMediaPlayer> m_player;
  CFollowResultHandler m_handler;
  ResourceDetailRow m_text;
  std::vector<WordRow> m_rows;
  CFollowResultHandler::StateSetter m_pending;  // the player state of the playback running
  std::int64_t m_endMs = 0;
  std::unique_ptr<CThreadWorker> m_worker;
  DuiLib::CWindowWnd* m_note = nullptr;
  HWND m_noteWindow = nullptr;
  bool m_standardShown = false;
  double m_total = 0;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
