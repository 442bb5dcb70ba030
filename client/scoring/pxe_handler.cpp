// The cloud route's handler: login, the task loop and the steps of one cloud task.
#include "client/scoring/pxe_handler.h"

#include <cjson/cJSON.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "audio/format/audio_format.h"
#include "client/core/item_text.h"
#include "client/core/program_config.h"
#undef SCORING_LOG_SOURCE  // one unity batch may hold several of these files
#define SCORING_LOG_SOURCE "AICloud\\PXEHandler"
#include "client/scoring/scoring_log.h"
#include "client/db/log_tables.h"
#include "client/db/resource_util.h"
#include "client/db/resource_rows.h"
#include "client/scoring/engine_util.h"
#include "platform/vcs/vcs.h"
#include "platform/win/clock.h"

namespace {

// Upper-case letters, '.', '/', ':' and '@' are refused, so the piece of a key placed in the host
// name cannot end that name or add a label to it.
bool IsHostChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

// Works on bytes, so a UTF-8 character yields several escapes: C3 A9 becomes "%C3%A9", and '/'
// (2F) becomes "%2F". The loop variable is unsigned because a negative char would index outside
// the hex table.
std::string PercentEncode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The pattern with its first three "%s" replaced in order; any other character is kept as it is
// (the pattern is configuration, never a printf format).
std::string FillPattern(const std::string& pattern, const std::string (&values)[3]) {
  std::string out;
  int next = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // Inserted values are not scanned again, so a "%s" inside a value stays as text. "a%sb%s" with
    // x and y gives "axby"; a '%' at the very end is copied as it is.
    if (next < 3 && pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
      out += values[next++];
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

// "%f" writes six decimals: 87.5 becomes "87.500000".
CString Fixed6(double value) {
  CString text;
  text.Format("%f", value);
  return text;
}

}  // namespace

CPXEHandler::CPXEHandler(TaskMgr& tasks, const ResourceRows& rows, const ProgramConfigRecord* config)
    : tasks_(tasks), rows_(rows), config_(config) {}

// The queued loop uses this object, so it is told to stop and waited for, up to WaitLoopEnded's
// default limit. pool_ is declared last and therefore destroyed first, while the members its loop
// uses still exist; keep it last.
CPXEHandler::~CPXEHandler() {
  Stop();
  WaitLoopEnded();
}

CloudSettings CPXEHandler::Cloud() const { return config_ != nullptr ? config_->Get().cloud : CloudSettings(); }

int CPXEHandler::Login() {
  const CloudSettings s = Cloud();
  CString text;
  text.Format("appid = %s, server_url = %s", s.CloudAppId.GetString(), s.CloudServerUrl.GetString());
  const int code = VCPLogin(nullptr, nullptr, text.GetString());
  if (code != 0) {
    SCORING_LOG(LOG_ERROR, "CPXEHandler->VCPLogin failed error = %d", code);
    return code;
  }
  SCORING_LOG(LOG_INFO, "CPXEHandler->VCPLogin success");
  // Must be cleared before StartLoop: a new loop tests it at once and would end, and a loop left
  // from an earlier login carries on only if it sees the flag clear.
  stop_.store(false);
  loggedIn_.store(true);
  StartLoop();
  return 0;
}

int CPXEHandler::Logout() {
  const int code = VCPLogout(nullptr);
  if (code != 0) {
    SCORING_LOG(LOG_ERROR, "CPXEHandler->VCPLogout failed error = %d", code);
  } else {
    SCORING_LOG(LOG_INFO, "CPXEHandler->VCPLogout success");
  }
  // Done even when VCPLogout fails. Stop only asks the loop to end; a caller that needs it gone
  // calls WaitLoopEnded afterwards.
  loggedIn_.store(false);
  Stop();
  return code;
}

void CPXEHandler::Stop() {
  // abort_ ends the sending of the current task and stop_ ends the task loop. Both are set before
  // the wake-up, or a woken loop could find stop_ still clear and go back to waiting.
  abort_.store(true);
  stop_.store(true);
  tasks_.NotifyAll();
}

void CPXEHandler::StartLoop() {
  // A loop still ending from an earlier login picks up again (stop is clear); no second loop.
  if (loops_.fetch_add(1) > 0) {
    loops_.fetch_sub(1);
    return;
  }
  try {
    pool_.Enqueue([this] {
      TaskLoop();
      // Lowered as the loop's last act, since WaitLoopEnded takes zero to mean that the loop is
      // through with this object.
      loops_.fetch_sub(1);
    });
  } catch (const std::exception& e) {
    // Without this, a failed start would leave the count at 1 and each later login would believe a
    // loop is running.
    loops_.fetch_sub(1);
    SCORING_LOG(LOG_ERROR, "CPXEHandler->StartLoop: %s", e.what());
  }
}

void CPXEHandler::TaskLoop() {
  TaskMgr& mgr = tasks_;
  // stop_ is looked at between tasks only, so a task already taken still goes through FinishTask.
  // The loop waits just when the list has nothing to hand out.
  while (!stop_.load()) {
    PXETaskPtr task;
    if (mgr.PopTask(task)) {
      HandleTask(task);
    } else {
      mgr.WaitTask();
    }
  }
}

// Does not ask the loop to stop; without a Stop beforehand it normally runs into its timeout and
// returns false.
bool CPXEHandler::WaitLoopEnded(int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (loops_.load() > 0 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return loops_.load() == 0;
}

bool CPXEHandler::HandleTask(const PXETaskPtr& task) {
  busy_.store(true);
  task_ = task;
  // Cleared for each task so that the code of the previous one cannot decide this one's retry or
  // log row.
  errorCode_ = 0;
  try {
    if (PrepareTask() && SendDataToSrv()) GetResult();
  } catch (...) {
    SCORING_LOG(LOG_ERROR, "CPXEHandler->Fail in HandleTask->Restart");
  }
  // Reached after success, failure and exception alike: this is where the session is closed and
  // the task is finished or renewed. The return value is true in each case and says nothing about
  // the score.
  FinishTask(errorCode_);
  busy_.store(false);
  return true;
}

bool CPXEHandler::PrepareTask() {
  // state_ is 0 while a task is under way, 2 once its result is fetched and 3 when sending failed;
  // SendDataToSrv and FetchResult give up on 3.
  state_.store(0);
  abort_.store(false);
  PXETask& t = *task_;
  // The task itself is changed, before SessionBegin reads it: the cleared region selects the
  // "study" engine, and the reply later carries the rewritten category.
  if (t.region == "qingdao") t.region = CString();
  if (t.category == "read_chapter_special") {
    t.region = CString();
    t.category = "read_chapter";
  }
  SCORING_LOG(LOG_INFO, "CPXEHandler->Task->taskid(%s), category(%s), resid(%s), region(%s), wavpath(%s)",
          t.taskId.GetString(), t.category.GetString(), t.resourceId.GetString(), t.region.GetString(),
          t.wavPath.GetString());
  errorCode_ = SessionBegin();
  if (errorCode_ != 0) return false;
  TextPut(" ", 1);
  return true;
}

CString CPXEHandler::BuildSessionParams(const PXETask& t, const CString& aue) {
  const std::pair<const char*, CString> entries[] = {
      {"audiostorage", "1"},          {"resultstorage", "1"},  {"region", t.region},
      {"res_id", t.resourceId},       {"ppr_from", "gts"},     {"ent", t.engine},
      {"vad_enable", "false"},        {"sub", "pxe"},          {"plev", "0"},
      {"category", t.category},       {"language", "en_us"},   {"aue", aue},
      {"auf", "audio/L16;rate=" AUDIO_SPEECH_RATE_TEXT}};
  CString text;
  int n = 0;
  for (const auto& [key, value] : entries) {
    // The first separator has a space after its comma and the later ones do not: "audiostorage=1,
    // <tab><tab>resultstorage=1,<tab><tab>region=". An empty value still sends its key.
    if (n == 1) text += ", \t\t";
    if (n > 1) text += ",\t\t";
    text.AppendFormat("%s=%s", key, value.GetString());
    ++n;
  }
  return text;
}

int CPXEHandler::SessionBegin() {
  PXETask& t = *task_;
  const bool speex = ProgramConfigRecord::ClientSettings(config_).aicloud_audio_compress_type == 1;
  const CString aue = speex ? "speex-wb;7" : "raw";
  // An engine already set in the task is kept. The choice has to be made before the parameters are
  // built, since they carry it as "ent".
  if (t.engine.IsEmpty()) t.engine = ChooseEngine();
  t.engineType = t.region.IsEmpty() ? "study" : "mock";
  if (t.resourceId.IsEmpty()) {
    SCORING_LOG(LOG_ERROR, "CPXEHandler->QPXESessionBegin failed, res id is empty,%s ", t.taskId.GetString());
    // FinishTask treats -1 as not worth repeating: the window gets its reply at once and the task
    // is not renewed.
    return -1;
  }
  const CString params = BuildSessionParams(t, aue);
  int error = 0;
  const char* session = QPXESessionBegin(params.GetString(), nullptr, &error);
  CString logged = params;
  logged.Remove('\t');
  SCORING_LOG(LOG_INFO, "CPXEHandler->QPXESessionBegin, pxe_ssb_param->%s", logged.GetString());
  if (error != 0) {
    SCORING_LOG(LOG_ERROR, "CPXEHandler->QPXESessionBegin failed error = %d", error);
    return error;
  }
  t.sessionId = session ? session : "";
  SCORING_LOG(LOG_INFO, "CPXEHandler->QPXESessionBegin success sessionid->[%s], taskid->[%s]", t.sessionId.GetString(),
          t.taskId.GetString());
  // Set only after a successful begin; FetchResult does not poll while it is clear.
  sessionOpen_.store(true);
  return 0;
}

// Starts from the current user's resource and switches to the homework's own when the task has a
// context and that resource is found. An empty region reads "engine_study", any other
// "engine_mock"; an empty or broken configuration, or a member that is missing or not a string,
// ends in "vek".
CString CPXEHandler::ChooseEngine() {
  ResourceRow user = rows_.GetCurrentUserInfo();
  const CString context = tasks_.ContextOf(task_->taskId);
  if (IsNonZeroText(context)) {
    // A homework's resource: the study context is never asked for one.
    std::optional<ResourceRow> other = rows_.FindUserInfo(CResourceUtil::GetResourceValue(context, nullptr, rows_));
    if (other) user = *other;
  }
  CString name;
  if (!user.engine_config.IsEmpty()) {
    cJSON* root = cJSON_Parse(user.engine_config.GetString());
    if (root) {
      const cJSON* member =
          cJSON_GetObjectItemCaseSensitive(root, task_->region.IsEmpty() ? "engine_study" : "engine_mock");
      if (cJSON_IsString(member) && member->valuestring) name = member->valuestring;
      cJSON_Delete(root);
    }
  }
  if (name.IsEmpty()) name = "vek";
  return name;
}

int CPXEHandler::TextPut(const char* text, unsigned int length) {
  const int code = QPXETextPut(task_->sessionId.GetString(), text, length, nullptr);
  if (code != 0) SCORING_LOG(LOG_ERROR, "CPXEHandler->QPXETextPut failed error = %d", code);
  return code;
}

bool CPXEHandler::SendDataToSrv() {
  TaskMgr& mgr = tasks_;
  int idle = 0;
  while (!abort_.load()) {
    AUDataPtr chunk;
    if (mgr.NextChunk(task_, chunk)) {
      // idle counts looks since the last chunk, so a long recording does not time out while audio
      // keeps coming. At 10 ms a look, the limit of 500 is passed after about 5 s.
      idle = 0;
      const bool ok = AudioWrite(chunk);
      if (chunk->status == 0) SCORING_LOG(LOG_INFO, "CPXEHandler->AudioWrite->FIRST");
      if (chunk->status == 2) {
        SCORING_LOG(LOG_INFO, "CPXEHandler->AudioWrite->LAST");
        if (!ok) {
          state_.store(3);
          SCORING_LOG(LOG_ERROR, "CPXEHandler->Fail in end audio");
        }
        break;
      }
    }
    Sleep(10);
    if (idle > 500) {
      // The mark makes FinishTask close the task without a reply, a renewal or a MarkLog row.
      task_->SetTimedOut();
      state_.store(3);
      SCORING_LOG(LOG_ERROR, "CPXEHandler->Break SendDataToSrv due to timeout %s", task_->taskId.GetString());
      break;
    }
    ++idle;
  }
  return state_.load() != 3;
}

bool CPXEHandler::AudioWrite(const AUDataPtr& chunk) {
  // Any status other than 0 and 1 is sent as the last chunk.
  const int status = chunk->status == 0 ? vcs::kAudioFirst : chunk->status == 1 ? vcs::kAudioContinue : vcs::kAudioLast;
  int endpoint = 0, recog = 0;
  errorCode_ = QPXEPutAudio(task_->sessionId.GetString(), chunk->data.get(), static_cast<unsigned int>(chunk->length),
                            status, &endpoint, &recog);
  if (errorCode_ != 0) {
    SCORING_LOG(LOG_ERROR, "CPXEHandler->AudioWrite failed error = %d, status = %d", errorCode_, status);
    return false;
  }
  return true;
}

bool CPXEHandler::GetResult() {
  CString xml, wavUrl, xmlUrl;
  if (!FetchResult(xml, wavUrl, xmlUrl)) return false;
  int exceptInfo = 0;
  bool rejected = false;
  double total = 0;
  EngineUtil::ParseResultXmlScore(xml, CString(), exceptInfo, rejected, total);
  CString code;
  code.Format("%d", exceptInfo);
  const PXETask& t = *task_;
  EngineUtil::SendResultToWindow(t.caller, t.taskId, "resultmark", EngineUtil::kEngineWindowTitle, "", xml, code, "",
                                 Fixed6(total), t.category, xmlUrl, wavUrl, "", "");
  SCORING_LOG(LOG_INFO, "CPXEHandler->GetResult score:%.2lf, error:%d, taskid:%s, wavUrl:%s, xmlUrl:%s", total,
          exceptInfo, t.taskId.GetString(), wavUrl.GetString(), xmlUrl.GetString());
  SCORING_LOG(LOG_INFO, "\nscorediff|%s|%.6lf", t.wavPath.GetString(), total);
  return true;
}

bool CPXEHandler::FetchResult(CString& resultXml, CString& wavUrl, CString& xmlUrl) {
  int status = 0;
  int rounds = 0;
  while (status != vcs::kResultComplete && state_.load() != 3 && sessionOpen_.load()) {
    unsigned int length = 0;
    int error = 0;
    const char* text = QPXEGetResult(task_->sessionId.GetString(), &length, &status, &error);
    // Takes at most the reported length and stops earlier at a NUL; a length of 0 means up to the
    // NUL. A later text replaces the former one instead of being added to it.
    if (text) resultXml = CString(std::string(text, strnlen(text, length ? length : std::strlen(text))).c_str());
    if (error != 0) {
      errorCode_ = error;
      SCORING_LOG(LOG_ERROR, "CPXEHandler->QPXEGetResult failed, error = %d", error);
      return false;
    }
    if (status == vcs::kResultComplete) break;
    Sleep(100);
    // Only the pauses are counted, not the time spent in the SDK: round 601 gives 60100 and ends
    // the polling.
    if (++rounds * 100 > 60000) return false;
  }
  if (state_.load() == 3) {
    SCORING_LOG(LOG_ERROR, "CPXEHandler->QPXEGetResult failed");
    return false;
  }
  SCORING_LOG(LOG_INFO, "CPXEHandler->QPXEGetResult success");
  // The keys are session parameters, so they are read here, before FinishTask closes the session.
  wavUrl = GetLinkByKey(GetParam("downloadkey"), true);
  xmlUrl = GetLinkByKey(GetParam("resultkey"), false);
  state_.store(2);
  return true;
}

CString CPXEHandler::GetLinkByKey(const CString& key, bool recording) {
  const std::string k = key.GetString();
  // The key's first two characters become part of a host name: only [a-z0-9-] may go there.
  if (k.size() <= 1 || !IsHostChar(k[0]) || !IsHostChar(k[1])) {
    SCORING_LOG(LOG_ERROR, "CPXEHandler->sDLkey empty");
    return CString();
  }
  // Key "ab/1" gives "ab", "ab%2F1" and, for a recording, "&aue=lame". The check above guarantees
  // the two characters that substr takes.
  const std::string values[3] = {k.substr(0, 2), PercentEncode(k), recording ? "&aue=lame" : ""};
  const CString address(FillPattern(Cloud().CloudDownloadUrlFormat.GetString(), values).c_str());
  SCORING_LOG(LOG_INFO, "CPXEHandler->GetLinkByKey[%s] success[%s]", recording ? "wav" : "xml", address.GetString());
  return address;
}

CString CPXEHandler::GetParam(const char* name) {
  char buffer[1024] = {};
  // The length offered to the SDK stays well below the buffer's size; with the zero fill and the
  // final NUL the text is terminated whatever was written.
  unsigned int length = 256;
  const int code = QPXEReadParam(task_->sessionId.GetString(), name, buffer, &length);
  if (code != 0) {
    SCORING_LOG(LOG_ERROR, "CPXEHandler->GetParam[%s]-> failed = %d", name, code);
    return CString();
  }
  buffer[sizeof(buffer) - 1] = '\0';
  return CString(buffer);
}

void CPXEHandler::SessionEnd() {
  const int code = QPXESessionEnd(task_->sessionId.GetString(), nullptr);
  if (code != 0) {
    SCORING_LOG(LOG_ERROR, "CPXEHandler->QPXESessionEnd failed error = %d, [%s]", code, task_->sessionId.GetString());
  } else {
    SCORING_LOG(LOG_INFO, "CPXEHandler->QPXESessionEnd success [%s]", task_->sessionId.GetString());
  }
  // Cleared even when the SDK reports an error. The session id stays in the task, because
  // BuildMemo still needs it.
  sessionOpen_.store(false);
}

CString CPXEHandler::BuildMemo(const PXETask& t, int errorCode) {
  CString memo;
  memo.Format("sdk_task_id=%s,session_id=%s,ppr_res_id=%s,aicloud_fail_code=%d,engine_type=%s,engine_version=%s",
              t.sessionId.GetString(), t.sid.GetString(), t.resourceId.GetString(), errorCode,
              t.engineType.GetString(), t.engine.GetString());
  return memo;
}

void CPXEHandler::FinishTask(int errorCode) {
  PXETask& t = *task_;
  // "sid" can be read only from an open session, so this comes before SessionEnd; BuildMemo writes
  // it to the log row.
  t.sid = GetParam("sid");
  SCORING_LOG(LOG_INFO, "CPXEHandler->sid->[%s]", t.sid.GetString());
  SessionEnd();
  if (t.IsTimedOut()) {
    t.Finish();
    return;
  }
  if (errorCode == 0) {
    t.Finish();
  } else if (errorCode == 10118 || errorCode == -1 || errorCode == 68673) {
    // These codes are answered at once, without another attempt.
    EngineUtil::PostResultMark(t.caller, t.taskId, t.category, 0);
    t.Finish();
  } else if (t.retryCount.load() >= 3) {
    // Retry counts 0, 1 and 2 lead to a renewal below; at 3 the window gets kFinalFailure.
    SCORING_LOG(LOG_ERROR, "CPXEHandler->Task final - %s", t.taskId.GetString());
    EngineUtil::PostResultMark(t.caller, t.taskId, t.category, kFinalFailure);
    t.Finish();
  } else {
    SCORING_LOG(LOG_ERROR, "CPXEHandler->Task renew(retry:%d) - %s", t.retryCount.load() + 1, t.taskId.GetString());
    t.Renew();
  }
  // Written for a renewed attempt as well as for a finished task, so one task can leave several
  // rows.
  MarkLogRow row;
  row.LogID = 0;
  row.MarkCount = t.retryCount.load() + 1;
  row.ResultStatus = errorCode == 0 ? 105 : 1001;
  row.System = 4;
  row.Memo = BuildMemo(t, errorCode);
  row.AICloudChannel = 1;
  row.AICloudErrCode = errorCode;
  CMarkLogTable::saveLog(row, "", config_ != nullptr ? config_->Get().version : std::string());
}
