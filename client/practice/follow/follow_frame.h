#pragma once
// CFollowFrameWnd: the study page of one follow-reading text ("UIFollowFrameWnd", layout
// "Layout\Follow\FollowFrameWnd.xml", title product + "-课文跟读-学习页"), opened by 1202 and
// 1309. The whole-text view plays the text's model recording with the sentence being heard
// marked by the content handler (essay or dialogue by the resource row's FollowType); the
// each-sentence view hosts CFollowPractiseHandler's rows, whose recordings are scored here
// (follow_frame_replies.cpp: WM_COPYDATA and the score time-out 1032). Timers: 1032 score
// time-out, 1047 sentence stop (50 ms), 1056 homework use time (1000 ms). The players' callbacks
// come on libVLC's threads and only queue tasks to the UI thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/frame/frame_skeleton.h"
#include "client/core/main_wnd_records.h"
#include "client/db/resource_tables.h"
#include "client/practice/follow/follow_practise_handler.h"
#include "platform/base/mutex.h"

class FrameMakers;
class CFollowBaseHandler;
class CHomeworkTime;
class CMediaPlayer;

class CFollowFrameWnd : public FrameSkeleton {
 public:
  static constexpr UINT_PTR kSegmentTimer = 1047;
  static constexpr UINT_PTR kUseTimeTimer = 1056;

  // The services are the run's (the context's), handed to the window's helpers; a page over the
  // run's homework use-time keeper (which outlives it and its practice handler).
  CFollowFrameWnd(const MainWndMsgParam& request, const JobServices& services, CHomeworkTime& homeworkTime,
                  const WindowOpeners& openers);
  ~CFollowFrameWnd() override;
  DuiLib::LPCTSTR GetWindowClassName() const override { return "UIFollowFrameWnd"; }
  UINT GetClassStyle() const override { return DuiLib::CS_HREDRAW | DuiLib::CS_VREDRAW; }

  // The frame maker of "CFollowFrameWnd" (the opener's request record).
  static void RegisterMaker(FrameMakers& makers, const JobServices& services, CHomeworkTime& homeworkTime,
                            const WindowOpeners& openers);
  static CString WindowTitle();
  // The ItemID of the first sentence with BeginTime ≤ t < EndTime (seconds), 0 for none.
  static int SentenceAt(const std::vector<WordRowPtr>& sentences, std::int64_t ms);

  // ---- the scoring replies (follow_frame_replies.cpp) ----------------------------------------
  // -1 not JSON, 0 no task of that id, 1 otherwise.
  int OnCopyData(const CString& text);
  void OnScoreTimeout();

  // ---- what the tests read and drive ---------------------------------------------------------
  const MainWndMsgParam& Request() const { return m_request; }
  CFollowPractiseHandler& Practise() { return *m_practise; }
  CFollowBaseHandler* Content() const { return m_content.get(); }
  int FollowType() const { return m_followType; }
  bool LengthKnown() const { return m_lengthKnown; }
  bool SentenceHomework() const { return m_sentenceHomework; }
  const CString& HomeworkSerial() const { return m_homeworkSerial; }
  CMediaPlayer* ModelPlayer() { return m_model.get(); }
  CMediaPlayer* SentencePlayer() { return m_sentence.get(); }
  std::int64_t ModelLength() const { return m_lengthMs; }
  int MarkedSentence() const { return m_marked; }
  // The players' events, as their callbacks queue them.
  void OnModelTime(std::int64_t t, std::int64_t length);
  void OnModelPosition(float x);
  void OnModelAudioEnded();
  // Plays a recording (local file or http(s) address) in the sentence player with the tag;
  // false when nothing plays.
  bool PlayAudioUrl(const CString& path, const CString& tag);
  CString GetMaterialPath() const EXCLUDES(m_lock);

  // ---- navigation and homework rules (follow_navigation.cpp) ---------------------------------
  // "BtnClose" and a failed load: 1228 in a homework (a sentence homework asks first), else 1301
  // for a text of a group or 1203.
  void ExitStudy();
  // "BtnChallenge": the practice page of the text (1208), unless a finished exam homework or an
  // overtime lock forbids it.
  void OnChallenge();
  // "BtnAction" / "BtnLastScore(2)" with the related paper (empty: this text).
  void OnAction(const CString& data);
  void OnLastScore(const CString& data);
  // "BtnActionForEachOnly": "next" plays the first unscored sentence, "submit" submits.
  void OnNextOrSubmit(const CString& data);

 protected:
  const char* LayoutFile() const override { return "Layout\\Follow\\FollowFrameWnd.xml"; }
  unsigned Routes() const override { return kSkeletonRoutes | kRouteTimer; }
  const std::vector<std::string>& ClientClasses() const override;
  void InitWindow() override;
  void OnWindowInit(DuiLib::TNotifyUI& msg) override;
  void Notify(DuiLib::TNotifyUI& msg) override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  // The recorder (MicTap); tests stand in for the device.
  virtual bool StartRecorder(const CString& path);
  virtual void StopRecorder();

 private:
  bool IsHomework() const;
  void LoadText();
  void RegisterPlayerEvents();
  void PlayModelAudio();
  void PauseModelAudio();
  void OnSeek();
  void ShowEachMode();
  void ShowWholeTextMode();
  void OnTranslateChanged();
  bool BlockWhileRecording(const CString& name);
  void PrepareSentenceButton(int id, bool stopOnly);
  void PlaySentence(DuiLib::CControlUI* button, int id, bool play);
  void ReplaySentence(DuiLib::CControlUI* button, int id, bool play);
  void StopSentencePlayer();
  void ShowUseTime(bool on);
  void SetTime(std::int64_t t, std::int64_t length);
  void ShowPlaying(bool playing, const char* tip);
  WordRowPtr FindSentence(int id);
  // The sentences, copied under their lock.
  std::vector<WordRowPtr> Sentences() const EXCLUDES(m_lock);
  void ShowBestScoreTips(double engineScore, bool better);
  enum class PaperReadiness { NotReady, Ready, Acquired };
  PaperReadiness MakePaperReady(const CString& paper);
  void BuildActionButtons();
  void ShowHomeworkBottom();
  void OnSubmitted();

  MainWndMsgParam m_request;
  CHomeworkTime& m_homeworkTime;
  std::shared_ptr<CFollowBaseHandler> m_content;
  std::unique_ptr<CMediaPlayer> m_model;
  std::unique_ptr<CMediaPlayer> m_sentence;
  ResourceDetailRow m_resource;
  CString m_paperName;
  mutable vek::Mutex m_lock;
  std::vector<WordRowPtr> m_sentences GUARDED_BY(m_lock);
  CString m_paperId;
  CString m_homeworkId;
  int m_followType = 1;
  const JobServices m_services;
  // The run's window openers, handed at construction (and to the practice handler).
  const WindowOpeners m_openers;
  std::unique_ptr<CFollowPractiseHandler> m_practise;
  bool m_lengthKnown = false;
  bool m_lengthProbe = false;
  std::int64_t m_lengthMs = 0;
  bool m_sentenceHomework = false;
  CString m_homeworkSerial;
  bool m_sentenceRedo = false;
  bool m_recorderOn = false;
  bool m_running = false;  // a whole-text run between BeginRun and EndRun
  bool m_submitting = false;
  int m_marked = 0;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
