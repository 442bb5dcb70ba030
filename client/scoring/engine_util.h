#pragma once
// EngineUtil: the main client's scoring toolkit around one scoring request.
//
// The engine-host route: the "domark" task (a cJSON formatted object, every value a string) sent
// by WM_COPYDATA to the engine host's window titled "RidiruVI"; the engine host answers the
// asking window, found by its title. Around it: task ids, record paths, the wait times, the
// health check, the engine-host reset and the stream re-login (engine_util.cpp).
//
// The replies: every route ends with one "resultmark" message to the asking window. The client
// writes it itself for the stream, cloud and online-file routes (SendResultToWindow, from any
// thread; the text is sent on the UI thread through CMessageWindow); the readers of replies and
// results are shared by the scoring clients (engine_reply.cpp).
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "client/core/job_services.h"
#include "client/scoring/task_resource.h"
#include "platform/win/window.h"

struct cJSON;
class EngineHostWatch;
class ResourceRows;

// The members of a parsed reply (ParseEngineReply).
struct EngineReply {
  CString id;
  CString resultxml;
  int msgcode = 0;
  CString msgstr;
  double resultfs = 0;
  CString category;
  CString xml_url;
  CString wav_url;
  CString xml_file_id;
  CString wav_file_id;
};

class EngineUtil {
 public:
  static constexpr const char* kEngineWindowTitle = "RidiruVI";

  // ---- engine-host route (engine_util.cpp) --------------------------------------------------
  // Sends the "domark" task of the request to the engine host window; an empty task id is made
  // (prefix "SCORE", the task's index) and stored into the task. No engine host window: nothing
  // is sent or logged. Always 1. The engine route of the caller's score services forces the type.
  static int SendMarkTask(HWND asking, CString engineType, const TaskResourcePtr& task,
                          const JobServices::Scores& scores);
  // The top-level window titled "RidiruVI", or null.
  static HWND FindEngineWindow();
  // "EnginePEXA": the engine area of the active item of the score services' rows; other types:
  // empty.
  static CString GetEngineRegion(const CString& engineType, const JobServices::Scores& scores);
  // The engine type of a category: the account's for it (CResourceUtil::GetEngineType over the
  // score services' rows), forced to "RidiruVI" by the engine route 1 and to "EnginePEXA" by 2
  // (the caller's score services').
  static CString CategoryEngineType(const CString& category, const JobServices::Scores& scores);
  // The "region" a "domark" carries for the task under the route and engine type (the engine
  // area read from the score services' rows).
  static CString DomarkRegion(int route, const CString& engineType, const TaskResource& task,
                              const JobServices::Scores& scores);
  // "<prefix>_<yyyymmddhhmmssmmm>" of the local time after a 1 ms pause, "_<index>" appended
  // unless the index is -1.
  static CString MakeTaskId(const CString& prefix, int index);
  // The number at the start of the third "_" part of the id; -1 for fewer than three parts.
  static int GetTaskIndex(const CString& id);
  // "<program>\userdata\record\<base>_<seconds>.wav"; fileName receives "<base>_<seconds>.wav".
  static CString MakeRecordPath(const CString& baseName, CString& fileName);

  // The message builder every engine task sender uses: the envelope members in order (name,
  // value; the content member goes last) with the content object's members in order, printed
  // by cJSON's formatted printer, every value a string. Empty on an allocation failure.
  using Members = std::vector<std::pair<const char*, CString>>;
  static CString PrintTaskMessage(const Members& envelope, const Members& content);
  // The "domark" text of a task (id, "domark", sender, "1", content).
  static CString BuildDomarkText(const CString& id, const CString& sender, const CString& wavPath,
                                 const CString& pprPath, const CString& category, const CString& region);
  // One WM_COPYDATA of the text to the window (SendMessage, cbData 2 × length + 1 over a zeroed
  // buffer); the receiver's answer. A "domark" handed to the engine host's window is kept by the
  // watch given (the run's, JobServices::Scores::hostWatch) until its reply is read; with none
  // (a reply to a window) nothing is watched.
  static LRESULT SendTaskText(HWND target, const CString& text, EngineHostWatch* watch);

  // The nine wait times in the order the settings hand them (read_word, read_sentence,
  // read_chapter, follow, session, listen, topic, simple_expression, exam) become the server
  // values of the run's route record; then ApplyScoreTimeouts with the run's
  // score-while-recording switch. The settings' applyScoreTimeouts slot. Without a record nothing
  // is kept.
  static void SetServerScoreTimeouts(const int limitsMs[9], bool streamScore, ScoreRouteRecord* route);
  // The route record's working copy := its server values, then the stream values while
  // streamScore (the run's score-while-recording switch, JobServices::Scores::StreamScoreOn).
  static void ApplyScoreTimeouts(bool streamScore, ScoreRouteRecord* route);
  // The engine choice (the online route or the local engine host) as the scoring routes take it:
  // the online choice scores while recording (stream or cloud route: the run's switch in route),
  // the local one through the engine host; the route record's wait times follow. Run at start-up
  // with the stored choice and by the engine-choice dialogs. Without a route record nothing changes.
  static void UseEngineChoice(bool online, ScoreRouteRecord* route);
  // Only with StreamEngineOn: log out of the stream scoring, then log in again with the values
  // the start-up login uses (the stream switch of the score services given).
  static void ReloginStreamEngine(const JobServices::Scores& scores);
  // A "read_word" request "health_check" of the shipped load files, sent as the main window (the
  // run's, whose handle is given).
  static void SendHealthCheck(const JobServices::Scores& scores, HWND mainWindow);
  // With the score services' StreamScoreOn off: restart the engine host, then wait 8000 ms on the
  // platform clock.
  static void ResetEngineHost(const JobServices::Scores& scores);
  // The signed-in account's (the session's; none while its token is empty) "engine_config" of the
  // active item of its rows names "engine_sdk" "EvalKit".
  static bool IsEvalKitSdk(const SignedInSessionRecord& session, const ResourceRows& rows);

  // ---- route dispatch of one recording (route_dispatch.cpp) -------------------------------------
  // StreamScoreOn off: the engine-host route; on: the stream engine (StreamEngineOn) or the cloud.
  // Recording starts: the stream scoring or the cloud stream task begins. Always 0. The cloud
  // route sends through the caller's score services' facade (scores.cloud; none: not sent).
  static int StartStreamScoring(HWND asking, const TaskResourcePtr& task, const JobServices::Scores& scores);
  // The item windows' own stream start of a recording step, in the region given: a busy stream
  // is suspended first; the stream engine scores the task's category and ppr under the paper's
  // publish number and the step's publish id with the account's score pattern (the listener
  // answers the asking window for that paper); the cloud stream task gets the paper resource of
  // the step's publish id, and the homework id is kept under the task id (both also in the task).
  // Nothing with StreamScoreOn off.
  static void StartItemStream(HWND asking, const CString& paperNo, const CString& publishId,
                              const CString& homeworkId, TaskResource& task, const CString& region,
                              const JobServices::Scores& scores);
  // The recorder's data callback: one block to the running stream or cloud task (the score
  // services' cloud facade; none filled: the block dropped); nothing while the run scores through
  // the engine host (the score services' switch, StreamScoreOn).
  static void AppendStreamAudio(const char* bytes, int count, const JobServices::Scores& scores);
  // The recorder's data callback (CMicRecorder::DataCallback) made by whoever starts the recording:
  // AppendStreamAudio with a copy of the score services given.
  static std::function<void(const char*, int)> StreamAudioCallback(const JobServices::Scores& scores);
  // Recording stops: the stream is stopped (or scored as a file when none runs), the cloud task
  // finished or started as a file task, or "domark" sent with the task's id. Always 1.
  static int FinishScoring(HWND asking, const TaskResourcePtr& task, const JobServices::Scores& scores);

  // ---- replies and results (engine_reply.cpp) -----------------------------------------------
  // Normalises msgcode, builds the "resultmark" text and posts its sending to the UI thread.
  // Nothing for a target that is not a window. Always 1.
  static int SendResultToWindow(HWND target, const CString& id, const CString& task, const CString& sender,
                                const CString& receiver, const CString& resultxml, CString msgcode, CString msgstr,
                                const CString& resultfs, const CString& category, const CString& xml_url,
                                const CString& wav_url, const CString& xml_file_id, const CString& wav_file_id);
  // The "resultmark" text SendResultToWindow posts (msgcode already normalised).
  static CString BuildResultText(const CString& id, const CString& task, const CString& sender,
                                 const CString& receiver, const CString& resultxml, const CString& msgcode,
                                 const CString& msgstr, const CString& resultfs, const CString& category,
                                 const CString& xml_url, const CString& wav_url, const CString& xml_file_id,
                                 const CString& wav_file_id);
  // The message code the asking window is given (and whether msgstr is kept).
  static CString NormaliseMsgCode(const CString& resultxml, const CString& category, const CString& msgcode,
                                  CString& msgstr);
  // The reply to a recording that holds no sound: no input (28673) and no score, as the engine
  // host answers a silent recording; posted as it is (there is no result to normalise the code
  // against). Nothing for a target that is not a window. Always 1.
  static int PostNoInput(HWND target, const CString& id, const CString& category);
  // The cloud route's reply: an empty result with the error number (0 = none).
  static int PostResultMark(HWND target, const CString& id, const CString& category, int error);
  // UI thread: the text to the target by WM_COPYDATA.
  static void SendCopyData(const std::pair<CString, HWND>& message);
  // 0 for a "resultmark" with its members; -1 otherwise (logged). A "resultmark" read is no longer
  // watched by the watch given (the caller's score services' hostWatch; null: nothing is told).
  static int ParseEngineReply(const CString& text, EngineReply& out, EngineHostWatch* watch);
  // The total score of a result document (the file when it exists, else the text): 0, or -1.
  static int ParseResultXmlScore(const CString& xml, const CString& path, int& exceptInfo, bool& rejected,
                                 double& totalScore);
  // An online file-scoring reply turned into a "resultmark" to the target: 0, or -1 (no reply).
  // The reply's result document is fetched with the transfer inputs given (the caller's score
  // services' requests').
  static int HandleOnlineMarkResult(HWND target, const CString& reply, const CString& taskId,
                                    const CString& category, const CString& wavFileId, const CString& wavUrl,
                                    const TransferInputs& transfer);
};
