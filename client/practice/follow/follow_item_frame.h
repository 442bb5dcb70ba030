#pragma once
// CFollowItemFrameWnd: the follow-reading practice page ("FollowItemFrameWnd", layout
// "Layout\Follow\FollowItemFrame.xml", title product + "-课文跟读-练习页"). The student reads a text
// after its model recording, sentence by sentence: the model segment plays, a prompt sounds, the
// reading is recorded and scored (FollowSentenceScoring), replayed in smart mode, shown with its
// score and a right-or-wrong sound; smart mode adds a spoken comment and one more attempt below
// 80 %. After the last sentence the text is completed (follow_completion.h).
//
// The page's steps run through FollowStepMachine; its timers: 1001 recording limit, 1032 score
// time-out, 1047 segment stop (50 ms), 1056 homework use time (1000 ms). Message 1125 is the end
// of the page's media. The mode (1 smart, 2 speed) is the Config row "User"/"FollowType".
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/db/stored_scoring.h"
#include "client/frame/frame_skeleton.h"
#include "client/practice/follow/follow_sentence.h"
#include "client/practice/follow/follow_sentence_scoring.h"
#include "client/practice/follow/follow_step_machine.h"

class FrameMakers;
class CFollowBaseHandler;
class CHomeworkTime;
struct ResourceDetailRow;
class CMediaPlayer;
class CVolumeCtrlWnd;

// What the opener hands the page (message 1208).
struct FollowItemRequest {
  CString textId;        // id
  CString homeworkId;    // name; empty or "0" outside homework
  CString requestText;   // text4
  CString returnTitle;   // sourceTitle
  bool correction = false;  // mode 4 or 5
  bool extended = false;    // mode 5
  int correctionKind = 0;   // number2 (1 essay)
};

class CFollowItemFrameWnd : public FrameSkeleton {
 public:
  static constexpr UINT_PTR kSegmentTimer = 1047;
  static constexpr UINT_PTR kUseTimeTimer = 1056;

  // Button state bits.
  enum : int {
    kPlay = 0x1,
    kPause = 0x2,
    kRecord = 0x4,
    kRecordStop = 0x8,
    kScoreLoading = 0x10,
    kReplayBtn = 0x20,
    kReplayPause = 0x40,
    kRemarkPlay = 0x80,
    kRemarkPause = 0x100,
  };

  // The services are the run's (the context's), handed to the window's jobs and helpers; a page
  // over the run's homework use-time keeper (which outlives it).
  CFollowItemFrameWnd(FollowItemRequest request, const JobServices& services, CHomeworkTime& homeworkTime,
                      const WindowOpeners& openers);
  ~CFollowItemFrameWnd() override;
  DuiLib::LPCTSTR GetWindowClassName() const override { return "FollowItemFrameWnd"; }

  // The frame maker of "CFollowItemFrameWnd" (the opener's id, name, text4, sourceTitle, the two
  // correction flags and number2).
  static void RegisterMaker(FrameMakers& makers, const JobServices& services, CHomeworkTime& homeworkTime,
                            const WindowOpeners& openers);
  static CString WindowTitle();
  // The text of LbTitle: the text's name, or its kind of practice for a follow-reading text
  // (type "9") of a group.
  static CString PageTitleText(const ResourceDetailRow& row);

  // The spoken comment of a percentage and the three dimensions ("des1".."des8.mp3"); the lowest
  // dimension counts, accuracy before integrity before fluency on ties.
  static CString CommentFile(double percent, double accuracy, double integrity, double fluency);
  // The mode of the Config row (created with 1 when missing; any value but 1 or 2 is 1).
  static int ReadMode();
  static void SaveMode(int mode);

  // ---- what the tests read and drive ---------------------------------------------------------
  const FollowItemRequest& Request() const { return m_request; }
  const std::vector<FollowSentencePtr>& Sentences() { return m_scoring->Sentences(); }
  FollowSentenceScoring& Scoring() { return *m_scoring; }
  FollowStepMachine& Machine() { return *m_machine; }
  int CurrentIndex() const { return m_scoring->Current(); }
  int Mode() const { return m_mode; }
  int ButtonState() const { return m_buttonState; }
  bool Finished() const { return m_finished; }
  int TextKind() const { return m_textKind; }
  CMediaPlayer* Player() { return m_player.get(); }
  const CString& MediaTag() const { return m_mediaTag; }
  // Every media file the page opened, with the begin and stop times of segments (ms; -1 none),
  // for segments the player's position at the first tick that read one and where the segment
  // was stopped (ms; -1 not yet), and whether the media played to its end.
  struct Opened {
    std::string path;
    std::int64_t begin = -1;
    std::int64_t stop = -1;
    std::int64_t first = -1;
    std::int64_t reached = -1;
    bool ended = false;
  };
  const std::vector<Opened>& OpenedMedia() const { return m_opened; }
  const std::vector<CString>& WrongbookIds() const { return m_wrongbookIds; }
  double Percentage() const;
  void ShowButtons(int state);

 protected:
  const char* LayoutFile() const override { return "Layout\\Follow\\FollowItemFrame.xml"; }
  unsigned Routes() const override { return kSkeletonRoutes | kRouteTimer; }
  const std::vector<std::string>& ClientClasses() const override;
  void InitWindow() override;
  void OnWindowInit(DuiLib::TNotifyUI& msg) override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  void Notify(DuiLib::TNotifyUI& msg) override;
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  // The recorder (MicTap); tests stand in for the device.
  virtual bool StartRecorder(const CString& path);
  virtual void StopRecorder();
  // The text's completion after the last sentence.
  virtual void CompleteText();
  // Starts the wait for a homework's uploads that ends the completion's loading window
  // (StoredScoring::WaitHomeworkUpload); tests stand in for the upload queue.
  virtual void StartUploadWait(const CString& homeworkId, int timeoutMs);
  CFollowBaseHandler* Handler() const { return m_handler.get(); }
  void SetTip(const CString& tip, const CString& animation);

 private:
  bool IsHomework() const;
  void LoadSentences();
  void ShowSentence();
  void NextSentence();
  void PlaySegment();
  void RecordWithPrompt();
  bool Replay();
  bool ShowScoreAndSound();
  bool PlayComment();
  bool PlaySound(const CString& path, const CString& tag);
  void StopPlayer();
  int Speed() const;
  void EnableButtons(bool enable);
  void ToggleMode();
  void ShowUseTime(bool show);
  void Exit(bool confirm);
  void ToggleSpeedWindow();
  // Posts the request that returns to the list or study page (message), closing this window or not.
  void PostReturnRequest(UINT message, bool closeCurrent);

  FollowItemRequest m_request;
  const JobServices m_services;
  CHomeworkTime& m_homeworkTime;
  // The run's window openers, handed at construction.
  const WindowOpeners m_openers;
  std::unique_ptr<FollowSentenceScoring> m_scoring;
  std::unique_ptr<FollowStepMachine> m_machine;
  std::shared_ptr<CFollowBaseHandler> m_handler;
  std::unique_ptr<CMediaPlayer> m_player;
  CVolumeCtrlWnd* m_volume = nullptr;
  CString m_mediaTag;
  std::vector<Opened> m_opened;
  int m_textKind = 1;  // 1 essay, 0 dialogue
  int m_mode = FollowStepMachine::kSmartMode;
  int m_buttonState = 0;
  bool m_finished = false;
  int m_paperId = 0;
  int m_textNumber = 0;
  float m_total = 0;
  float m_played = 0;
  CString m_startTime;
  CString m_seqId;
  bool m_recorderOn = false;
  // The text's entities that are not open mistakes, from the wrongbook check of the opening;
  // handed to the result page.
  std::vector<CString> m_wrongbookIds;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
