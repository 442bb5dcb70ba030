#pragma once
// CWordBaseHandler: what every word window shares. It records a spoken word and hands it to the
// scoring route in force, plays word audio (files and http/https addresses), builds controls from
// layouts and turns word records into the texts the word windows show. It has no window of its
// own: scoring results ("resultmark"), timer 1004 and the end-of-audio message 1125 go to the
// owner window. The class has no virtual operations; the word handlers derive from it and each
// word window holds exactly one of them as a member.
//
// Routes: with the stream engine on (StreamEngineOn) the stream client is asked first, with no
// paper (it refuses: code 258, logged), and StopScore scores the finished recording online when
// no stream scoring runs; with it off, the cloud route streams the audio.
//
// Threads: every operation runs on the UI thread except OnRecordData (the recorder's thread).
// Background work (the online-file scoring, a download) keeps copies of what it needs; whatever
// comes back to the handler is posted to the UI thread with the owner window as guard and checks
// the handler's alive token there, so a handler (or window) gone meanwhile is never touched.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/core/job_services.h"
#include "client/core/mic_recorder.h"
#include "client/practice/Word/word_data.h"
#include "client/scoring/task_resource.h"
#include "platform/mfc/cstring.h"
#include "platform/win/window.h"

class CMediaPlayer;
class CCefBrowserUI;
namespace DuiLib {
class CControlUI;
class CContainerUI;
}  // namespace DuiLib

// One answer option of a choice question.
struct WordOption {
  CString name;   // "option_name"
  CString value;  // "option_value"
};

namespace WordJobs {
// Runs the job once on the client's pool; false (logged, nothing run) when the pool refuses it.
bool Run(const char* what, std::function<int()> job);
// Tests: true once the pool has nothing queued or running (false after the time-out).
bool WaitIdle(int timeoutMs = 30000);
}  // namespace WordJobs

class CWordBaseHandler {
 public:
  // The owner's timer that ends the wait for a result, and its length.
  static constexpr UINT_PTR kResultTimer = 1004;
  static constexpr UINT kResultWaitMs = 30000;

  CWordBaseHandler();
  ~CWordBaseHandler();
  CWordBaseHandler(const CWordBaseHandler&) = delete;
  CWordBaseHandler& operator=(const CWordBaseHandler&) = delete;

  // The window that gets results, timer 1004, posted tasks and message 1125; also the player's.
  void SetOwnerWindow(HWND owner);
  HWND GetOwnerWindow() const { return m_owner; }
  // The owner window's score services: the stream switch and the cloud route's facade the words
  // are scored through when the stream engine is off (none: not sent).
  void SetScoreServices(const JobServices::Scores& scores) { m_scores = scores; }
  const JobServices::Scores& ScoreServices() const { return m_scores; }
  // The owner window's request services (the run's signed request, session and study context),
  // which the homework score exchanges and the word requests send through and whose study context
  // names the resource a spoken word is scored under (none: not sent; the active item's resource).
  void SetRequestServices(const JobServices::Requests& requests) { m_requests = requests; }
  const JobServices::Requests& RequestServices() const { return m_requests; }
  // The homework task id of the owning window; the homework flag is set when it is neither
  // empty nor "0".
  void SetTaskId(const CString& taskId);
  const CString& GetTaskId() const { return m_taskId; }
  bool IsHomework() const { return m_homework; }
  int GetUnitId() const { return m_unitId; }
  std::shared_ptr<TaskResource> GetCurrentTask() const { return m_task; }

  // Starts recording and scoring one spoken word on the route in force; onStarted (may be
  // empty) runs afterwards on the UI thread while the owner window lives.
  void StartScore(int materialId, const WordExData& word, std::function<void()> onStarted = nullptr);
  // Ends the recording and the route, and arms the owner's timer 1004 (always).
  void StopScore(int materialId);
  // Empties the current task's id: a result still arriving for it no longer matches.
  void ClearTaskId();

  // A local path plays at once; an http or https address (any letter case) is downloaded on the
  // pool and played when the copy is there. Other schemes (ftp among them) are refused with a
  // log line; texts shorter than 4 characters do nothing.
  void PlayAudioUrl(const CString& pathOrUrl, const CString& tag);
  // Opens and plays at normal speed; the player's media tag becomes tag.
  void PlayLocalAudio(const CString& path, const CString& tag);
  // "<program>\load\correct.wav" or "...\error.wav", with an empty tag.
  void PlayResultSound(bool correct);
  void StopAudio();
  CMediaPlayer* GetPlayer() const { return m_player.get(); }

  // "word_<material>_<ms since 1970>_<n>.wav" in "<program>\userdata\record": a second take of
  // the same word never reuses a name an online-file job may still be uploading.
  static CString MakeRecordPath(const CString& materialIdText, CString& fileName);
  // A control tree from XML text (beginning with "<") or a layout file of the skin; null when
  // the builder cannot make one.
  static DuiLib::CControlUI* CreateControl(const CString& xml);
  // 'a'-'z' and 'A'-'Z' only.
  static bool IsLetter(char c);

  // ---- the display texts (word_texts.cpp) ---------------------------------------------------
  // Loads "<data folder>\common\word-symbol.html" into the browser and hands the page its data:
  // setdata(<the JSON text {"content","audio_url","bg_color","align"} as a string literal>).
  // content is converted to UTF-8 first unless contentIsUtf8.
  static void ShowWordSymbolPage(const CString& dataFolder, CCefBrowserUI* browser, const CString& content,
                                 const CString& audioUrl, const CString& bgColor, const CString& align,
                                 bool contentIsUtf8);
  // The script that hands the page its data (what ShowWordSymbolPage runs).
  static std::string WordSymbolScript(const CString& contentUtf8, const CString& audioUrl, const CString& bgColor,
                                      const CString& align);
  // Rich text of every translation ("%d. en\ncn\n\n" each, inside the grey markers).
  static CString FormatTranslations(const CString& json);
  // The first example sentence with every occurrence of word highlighted, as HTML or rich text;
  // empty when there is none.
  static CString FormatExample(const CString& json, const CString& word, bool html);
  // The options in array order; empty when the text is not a JSON array.
  static std::vector<WordOption> ParseOptions(const CString& json);
  // The stars a score earns: the integer nearest to (score + 0.00001) / 20, halves away from 0.
  static int StarCount(double score);
  // The background images of the first five items: "on" for the earned stars, "off" after them.
  // Style 1: the list rows' pictures; others: the word windows' pictures.
  static void SetStars(DuiLib::CContainerUI* stars, double score, int style);

  // The recorder's data callback (bound to the handler's score services): the block goes to the
  // stream client while it scores, else to the stream task of the services' cloud facade.
  static void OnRecordData(const char* data, int length, const JobServices::Scores& scores);

 protected:
  int m_unitId = 0;

 private:
  void FinishScore();

  CMicRecorder m_recorder;
  HWND m_owner = nullptr;
  JobServices::Scores m_scores;
  JobServices::Requests m_requests;
  CString m_taskId;
  std::unique_ptr<CMediaPlayer> m_player;
  std::shared_ptr<TaskResource> m_task;
  bool m_homework = false;
  // Held weakly by posted tasks: expired once the handler is gone.
  std::shared_ptr<int> m_alive;
};
