// The engine-host route of EngineUtil: the "domark" task, task ids, record paths, wait times,
// the health check, the engine-host reset and the stream re-login.
#include "client/scoring/engine_util.h"

#include <cjson/cJSON.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <thread>

#include "client/core/app_paths.h"
#include "client/core/companion_programs.h"
#include "client/core/log.h"
#include "client/core/request_param.h"
#include "client/core/string_util.h"
#include "client/core/time_util.h"
#include "client/db/resource_util.h"
#include "client/db/resource_rows.h"
#include "client/scoring/engine_host_watch.h"
#include "client/scoring/stream_login.h"
#include "livegrade/livegrade.h"
#include "platform/win/clock.h"
#include "platform/win/copydata.h"

namespace {

// At most 511 characters of the title are kept, the last byte being the terminator; a null window
// gives an empty title.
CString WindowTitle(HWND hwnd) {
  char title[512] = {};
  if (hwnd) GetWindowText(hwnd, title, static_cast<int>(sizeof(title)));
  return CString(title);
}

// A text member of a parsed object, "" when it is missing or no text.
CString JsonText(const cJSON* object, const char* name) {
  // cJSON accepts a null object here and finds nothing in it, so callers may pass the result of a
  // failed parse or a missing "content" straight in.
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
  return cJSON_IsString(item) ? CString(item->valuestring) : CString();
}

}  // namespace

CString EngineUtil::PrintTaskMessage(const Members& envelope, const Members& content) {
  cJSON* root = cJSON_CreateObject();
  cJSON* body = cJSON_CreateObject();
  if (!root || !body) {
    // One of the two may have been created; cJSON_Delete does nothing on null, so both can be
    // passed.
    cJSON_Delete(root);
    cJSON_Delete(body);
    return CString();
  }
  for (const auto& [name, value] : content) cJSON_AddStringToObject(body, name, value.GetString());
  for (const auto& [name, value] : envelope) cJSON_AddStringToObject(root, name, value.GetString());
  // Added after the envelope so that it prints last. The root owns the body from here on, so
  // deleting the root frees both and the body must not be deleted separately.
  cJSON_AddItemToObject(root, "content", body);
  char* printed = cJSON_Print(root);
  CString text(printed ? printed : "");
  // The printed text comes from cJSON's allocator and has to go back through cJSON_free, after it
  // has been copied into the CString.
  cJSON_free(printed);
  cJSON_Delete(root);
  return text;
}

CString EngineUtil::BuildDomarkText(const CString& id, const CString& sender, const CString& wavPath,
                                    const CString& pprPath, const CString& category, const CString& region) {
  return PrintTaskMessage({{"id", id}, {"task", "domark"}, {"sender", sender}, {"cancancel", "1"}},
                          {{"wavefile", wavPath}, {"pprfile", pprPath}, {"category", category}, {"region", region}});
}

LRESULT EngineUtil::SendTaskText(HWND target, const CString& text, EngineHostWatch* watch) {
  // A task the engine host takes is watched until its reply is read (EngineHostWatch); it is
  // kept before the send, as the reply may be read while the send returns.
  if (watch != nullptr && target != nullptr && target == FindEngineWindow()) {
    // The text is parsed again because this method is handed finished text, not the task. Text
    // that doesn't parse, or a task other than "domark", is still sent but not watched.
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> root(cJSON_Parse(text.GetString()), cJSON_Delete);
    if (JsonText(root.get(), "task") == "domark") {
      const cJSON* content = cJSON_GetObjectItemCaseSensitive(root.get(), "content");
      watch->Sent(target, JsonText(root.get(), "id"), JsonText(root.get(), "sender"),
                            JsonText(content, "category"));
    }
  }
  return win::SendCopyDataText(target, std::string(text.GetString()));
}

HWND EngineUtil::FindEngineWindow() { return FindWndByTitle(nullptr, kEngineWindowTitle); }

CString EngineUtil::GetEngineRegion(const CString& engineType, const JobServices::Scores& scores) {
  if (engineType == "EnginePEXA") return ResourceRows::Of(scores.requests).GetCurrentUserInfo().EngineArea;
  return CString();
}

// The account's type is looked up first and stands for any route other than 1 and 2.
CString EngineUtil::CategoryEngineType(const CString& category, const JobServices::Scores& scores) {
  CString type = CResourceUtil::GetEngineType(category, ResourceRows::Of(scores.requests));
  const int route = scores.EngineRoute();
  if (route == 1) type = "RidiruVI";
  if (route == 2) type = "EnginePEXA";
  return type;
}

// A task without a region or an engine type of its own falls back to the account's area. Otherwise
// route 2 sends the task's region, route 1 none, and any other route decides by the task's type:
// with route 0, region "A" is sent for an "EnginePEXA" task and left empty for a "RidiruVI" one.
CString EngineUtil::DomarkRegion(int route, const CString& engineType, const TaskResource& task,
                                 const JobServices::Scores& scores) {
  if (task.region.IsEmpty() || task.engineType.IsEmpty()) return GetEngineRegion(engineType, scores);
  if (route == 2) return task.region;
  if (route == 1) return CString();
  return task.engineType == "EnginePEXA" ? task.region : CString();
}

// Returning 1 says nothing about delivery: a null task and an absent engine host give the same
// answer. The score comes later, as a message to the asking window.
int EngineUtil::SendMarkTask(HWND asking, CString engineType, const TaskResourcePtr& task,
                             const JobServices::Scores& scores) {
  const int route = scores.EngineRoute();
  // Forced before the region is worked out below, so that DomarkRegion's fallback sees the type
  // the route really uses.
  if (route == 1) engineType = "RidiruVI";
  if (route == 2) engineType = "EnginePEXA";
  if (!task) return 1;
  HWND engine = FindEngineWindow();
  const CString sender = WindowTitle(asking);
  if (!engine) {
    // Nothing is sent; for a host that runs but does not answer (stopped) the task, given its
    // id, is answered by the watch.
    if (scores.hostWatch == nullptr || scores.hostWatch->RunningHost() == 0) return 1;
    if (task->id.IsEmpty()) task->id = MakeTaskId("SCORE", task->index);
    scores.hostWatch->NotSent(task->id, sender, task->category);
    return 1;
  }
  // An id the caller has set is kept, as SendHealthCheck relies on. A new one is written into the
  // shared task, where the caller can read it to match the reply.
  if (task->id.IsEmpty()) task->id = MakeTaskId("SCORE", task->index);
  const CString text = BuildDomarkText(task->id, sender, task->wavPath, task->pprPath, task->category,
                                       DomarkRegion(route, engineType, *task, scores));
  SendTaskText(engine, text, scores.hostWatch);
  scores.NoteTaskSent(static_cast<std::int64_t>(::time(nullptr)));  // seconds since the epoch
  VEK_LOG(LOG_DEBUG, "Send task to engine[%s],  wavefile:%s, pprfile:%s, id:%s ", engineType.GetString(),
          task->wavPath.GetString(), task->pprPath.GetString(), task->id.GetString());
  return 1;
}

// The pause moves the clock on by a millisecond, so two calls in a row on one thread with the same
// prefix and index still get different ids.
CString EngineUtil::MakeTaskId(const CString& prefix, int index) {
  // A real pause, not the platform's Sleep: under a manual clock that would never return on the
  // thread that advances it, and the step players call this on the UI thread.
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const auto now = std::chrono::system_clock::now();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  // Whole seconds go to the calendar fields and the rest to the last three digits: 61006 ms gives
  // 61 seconds and "006".
  const time_t secs = static_cast<time_t>(ms / 1000);
  std::tm t{};
  localtime_r(&secs, &t);
  CString id;
  id.Format("%s_%.4d%.2d%.2d%.2d%.2d%.2d%.3d", prefix.GetString(), t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
            t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(ms % 1000));
  if (index != -1) id.AppendFormat("_%d", index);
  return id;
}

// Reverses MakeTaskId for a prefix without "_": "SCORE_<time>_3" gives 3, while an id made with
// index -1 has two parts and gives -1 again, as does "health_check". A third part that starts with
// no number gives 0.
int EngineUtil::GetTaskIndex(const CString& id) {
  const std::vector<CString> parts = CStringUtil::Split(id, "_", true);
  if (parts.size() < 3) return -1;
  return std::atoi(parts[2].GetString());
}

CString EngineUtil::MakeRecordPath(const CString& baseName, CString& fileName) {
  // The name is written first and the path built from it, so the two agree. Neither the folder nor
  // the file is created here.
  fileName.Format("%s_%d.wav", baseName.GetString(), static_cast<int>(CTimeUtil::GetTickMs(false)));
  CString path;
  path.Format("%s\\userdata\\record\\%s", AppPaths::GetAppDirectory().GetString(), fileName.GetString());
  return path;
}

// The array bound in the parameter is not checked by the compiler: callers must pass nine values
// in this order.
void EngineUtil::SetServerScoreTimeouts(const int limitsMs[9], bool streamScore, ScoreRouteRecord* route) {
  if (route == nullptr) return;
  ScoreWaitTimes t;
  t.read_word = limitsMs[0];
  t.read_sentence = limitsMs[1];
  t.read_chapter = limitsMs[2];
  t.follow = limitsMs[3];
  t.session = limitsMs[4];
  t.listen = limitsMs[5];
  t.topic = limitsMs[6];
  t.simple_expression = limitsMs[7];
  t.exam = limitsMs[8];
  route->SetServerWaits(t);
  ApplyScoreTimeouts(streamScore, route);
}

// Starts from the server values each time and never from the active ones, so switching the stream
// off restores them: a server read_word of 15000 becomes 20000 while streaming and 15000 again
// afterwards. The five times not named below keep the server's value in both cases.
void EngineUtil::ApplyScoreTimeouts(bool streamScore, ScoreRouteRecord* route) {
  if (route == nullptr) return;
  ScoreWaitTimes t = route->ServerWaits();
  if (streamScore) {
    t.read_word = 20000;
    t.read_sentence = 40000;
    t.listen = 60000;
    t.follow = 60000;
  }
  route->SetActiveWaits(t);
}

void EngineUtil::UseEngineChoice(bool online, ScoreRouteRecord* route) {
  if (route == nullptr) return;
  // The switch and the wait times must change together, so the same value goes to both.
  route->SetStreamScoreOn(online);
  ApplyScoreTimeouts(online, route);
}

void EngineUtil::ReloginStreamEngine(const JobServices::Scores& scores) {
  if (!scores.StreamEngineOn()) return;
  // The old login is ended before the new values are gathered. A source that is absent contributes
  // an empty value and does not stop the login.
  lgr::LogoutStreamScore();
  const StreamLoginValues v = CurrentStreamLoginValues(
      scores.facts != nullptr ? scores.facts->Get().macAddress : "",
      scores.session != nullptr ? scores.session->Account() : UserRow(), ResourceRows::Of(scores.requests),
      scores.TestVersion(), scores.config != nullptr ? scores.config->Get().version : std::string(),
      scores.requests.scoringSettings);
  lgr::LoginStreamScore(v.test, v.account, v.version, v.mac, v.alternate);
}

// Goes through SendMarkTask like any other task, so a forced route applies here too. The fixed id
// lets the main window tell this reply from a real score.
void EngineUtil::SendHealthCheck(const JobServices::Scores& scores, HWND mainWindow) {
  auto request = std::make_shared<TaskResource>();
  const CString app = AppPaths::GetAppDirectory();
  request->id = "health_check";
  request->wavPath.Format("%s\\load\\correct.wav", app.GetString());
  request->pprPath.Format("%s\\load\\test.ppr", app.GetString());
  request->category = "read_word";
  request->engineType = "RidiruVI";
  SendMarkTask(mainWindow, "RidiruVI", request, scores);
}

void EngineUtil::ResetEngineHost(const JobServices::Scores& scores) {
  // While scoring runs over the stream or the cloud, the engine host is left alone and there is no
  // wait.
  if (scores.StreamScoreOn()) return;
  CompanionPrograms::ResetEngine();
  // Blocks the calling thread. As the wait follows the platform clock, it must not run on a thread
  // that itself advances a manual clock.
  Sleep(8000);
}

bool EngineUtil::IsEvalKitSdk(const SignedInSessionRecord& session, const ResourceRows& rows) {
  // Checked first, so rows are not consulted when nobody is signed in.
  if (session.Token().empty()) return false;
  cJSON* root = cJSON_Parse(rows.GetCurrentUserInfo().engine_config.GetString());
  if (!root) return false;
  const cJSON* sdk = cJSON_GetObjectItemCaseSensitive(root, "engine_sdk");
  // Worked out before the tree is deleted, as the string belongs to it. The comparison is exact,
  // case included; a missing member or one that is no text counts as false.
  const bool evalKit = cJSON_IsString(sdk) && std::string(sdk->valuestring) == "EvalKit";
  cJSON_Delete(root);
  return evalKit;
}
