// Online file scoring: encode, upload, "audio/mark", poll.
#include "client/scoring/file_score_engine.h"

#include <cjson/cJSON.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "audio/wavesmith/upload_speex.h"
#include "client/core/client_config.h"
#include "client/core/paper_root_record.h"
#include "client/core/local_files.h"
#undef SCORING_LOG_SOURCE  // one unity batch may hold several of these files
#define SCORING_LOG_SOURCE "Core\\Engine\\OnlineEngine"
#include "client/core/json_value.h"
#include "client/core/request_param.h"
#include "client/core/program_config.h"
#include "client/core/string_util.h"
#include "client/db/paper_tables.h"
#include "client/db/resource_rows.h"
#include "client/scoring/engine_util.h"
#include "client/scoring/scoring_log.h"
#include "client/server/ali_oss.h"
#include "client/server/curl_ex.h"
#include "platform/win/clock.h"
#include "platform/win/file.h"
#include "platform/win/job_executor.h"

namespace {


// Jobs handed to RunScoringJob and not yet finished, for the whole process; WaitScoringJobs
// watches it fall to zero.
std::atomic<int> g_jobs{0};

// Ids may come as JSON strings or numbers; both are returned as text. A missing member, null,
// boolean, object or array gives an empty string, and so does a null root, which cJSON's lookup
// accepts.
CString StringMember(const cJSON* root, const char* name) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(root, name);
  if (cJSON_IsString(item) && item->valuestring) return CString(item->valuestring);
  if (cJSON_IsNumber(item)) return jsonvalue::ToString(item);
  return CString();
}

// Lexically normalised, '/'-separated, "." and ".." resolved; false when ".." leaves the root.
bool Lexical(const std::string& path, std::string& out) {
  // MakeResourceTextPath joins with backslashes while the split below looks for '/' alone, so the
  // separators have to be normalised first.
  const std::string norm = win::NormalizePath(path);
  std::vector<std::string> parts;
  std::size_t start = 0;
  const bool absolute = !norm.empty() && norm[0] == '/';
  // "<=" also visits the empty piece after a trailing '/', which is dropped like the one before a
  // leading '/'. For "/a/./b/../c" the parts grow to a, b, shrink to a, then become a, c: the
  // result is "/a/c".
  while (start <= norm.size()) {
    std::size_t end = norm.find('/', start);
    if (end == std::string::npos) end = norm.size();
    const std::string part = norm.substr(start, end - start);
    if (part == "..") {
      if (parts.empty()) return false;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  out = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
  return true;
}

// For names that become part of one path component. A colon is refused along with the separators,
// because on Windows it can introduce a drive or a stream; ".." is searched for in the whole name,
// so "a..b" is refused too.
bool PlainName(const CString& name) {
  const std::string n = name.GetString();
  if (n.empty() || n == "." || n == ".." || n.find("..") != std::string::npos) return false;
  return n.find_first_of("/\\:") == std::string::npos;
}

}  // namespace

void RunScoringJob(const char* what, std::function<void()> job) {
  // Raised before the start, so a job that is still queued already counts and WaitScoringJobs
  // cannot report completion too early.
  g_jobs.fetch_add(1);
  const bool started = win::JobExecutor::Program().Run([job = std::move(job)] {
    job();
    g_jobs.fetch_sub(1);
  });
  if (!started) {
    // The job will not run, so its share of the count is taken back; otherwise WaitScoringJobs
    // would sit out its whole timeout. The caller learns of the failure only from the log.
    g_jobs.fetch_sub(1);
    SCORING_LOG(LOG_ERROR, "%s could not start: no worker (the program ends)", what);
  }
}

bool WaitScoringJobs(int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (g_jobs.load() > 0 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The count is read once more instead of judging by the deadline, so a job that ends at the last
  // moment still gives true. With a timeout of 0 this is a plain check.
  return g_jobs.load() == 0;
}

CString FileScoreEngine::MakePointUrl(const CString& seqId, const ServiceHosts& hosts, bool testVersion,
                                      const CString& dataFolder) {
  CString host = testVersion ? hosts.onlineScorePollTestHost : hosts.onlineScorePollHost;
  // A deployment names its poll host in config.ini [Web] "OnlineScoreTestBaseUrl" (a test
  // version) or "OnlineScoreBaseUrl".
  host = ClientConfig::ReadConfigHost(dataFolder, testVersion ? "OnlineScoreTestBaseUrl" : "OnlineScoreBaseUrl", host);
  CString url;
  // Nothing here puts a '/' between the host and "point", so the host has to end with one.
  url.Format("%spoint?seq_id=%s", host.GetString(), CStringUtil::UrlEncode(seqId, false).GetString());
  return url;
}

// Prefix "P", set "12", entity "7" and order "3" give "P\12\7_3\7_3.txt". The names go in
// unchecked; ReadResourceText checks them before it opens the result.
CString FileScoreEngine::MakeResourceTextPath(const ProgramConfigRecord* config, const CString& setId,
                                              const CString& entityId, const CString& order) {
  CString prefix;
  ClientConfig::GetJsonConfigValue(config, "aliyun_link_prefix", prefix);
  CString path;
  path.Format("%s\\%s\\%s_%s\\%s_%s.txt", prefix.GetString(), setId.GetString(), entityId.GetString(),
              order.GetString(), entityId.GetString(), order.GetString());
  return path;
}

CString FileScoreEngine::ReadResourceText(const ProgramConfigRecord* config, const CString& paperRoot,
                                          const CString& setId, const CString& entityId, const CString& order) {
  const CString path = MakeResourceTextPath(config, setId, entityId, order);
  std::string root, target;
  // The prefix is a server setting: only a file inside the paper root may be sent back.
  const bool inside = PlainName(setId) && PlainName(entityId) && PlainName(order) && !paperRoot.IsEmpty() &&
                      Lexical(paperRoot.GetString(), root) && Lexical(path.GetString(), target) &&
                      target.size() > root.size() + 1 && target.compare(0, root.size(), root) == 0 &&
                      (root == "/" || target[root.size()] == '/');
  // The character after the root must be '/': with root "/data/papers", the target
  // "/data/papers2/a.txt" shares the prefix but has '2' there and is refused. An empty root is
  // refused beforehand, because it would be a prefix of every absolute path.
  if (!inside) {
    SCORING_LOG(LOG_INFO, "Online engine resource text outside the paper folder: %s", path.GetString());
    return CString();
  }
  // A missing file and a refused path look the same to Score: an empty text, with which the mark
  // request is still sent.
  if (!LocalFiles::FileExists(path)) return CString();
  return LocalFiles::ReadFileText(path);
}

int FileScoreEngine::EncodeWavToSpeex(const CString& wavPath, const CString& outPath) {
  const std::string out = win::ResolveForCreate(outPath.GetString());
  // An output left by an earlier run is removed first, so it cannot pass for the result of an
  // encoding that fails now.
  win::RemoveFile(out);
  return wavesmith_upload::EncodeSpeex(win::ResolvePath(wavPath.GetString()), out);
}

CString FileScoreEngine::RequestAudioMark(const JobServices::Requests& requests, const AudioMarkRequest& r,
                                          int& serviceCode) {
  std::vector<CString> params;
  AddRequestParam(params, "resource_id", r.resource_id);
  AddRequestParam(params, "upload_file_id", r.upload_file_id);
  AddRequestParam(params, "set_id", r.set_id);
  AddRequestParam(params, "entity_id", r.entity_id);
  AddRequestParam(params, "order", r.order);
  AddRequestParam(params, "material_id", r.material_id);
  AddRequestParam(params, "txt", r.txt);
  AddRequestParam(params, "practice", CString(std::to_string(r.practice).c_str()));
  AddRequestParam(params, "type", r.type);
  AddRequestParam(params, "area", r.area);
  AddRequestParam(params, "sn", CString("test"));
  AddRequestParam(params, "token", CString(requests.Token().c_str()));
  AddRequestParam(params, "system", CString("4"));
  if (requests.LooseMode(r.resource_id)) {
    AddRequestParam(params, "loose", 1);
    SCORING_LOG(LOG_INFO, "audiomark, mode=%s", "loose");
  } else {
    SCORING_LOG(LOG_INFO, "audiomark, mode=%s", "strict");
  }
  CString body, msg;
  // Set before sending, so that -1 remains when no reply fills in a code.
  serviceCode = -1;
  requests.Send("audio/mark", params, body, serviceCode, msg);
  CString seqId;
  if (cJSON* root = cJSON_Parse(body.GetString())) {
    seqId = StringMember(root, "seq_id");
    cJSON_Delete(root);
  }
  return seqId;
}

int FileScoreEngine::ScoreFile(int practice, TaskResource task, HWND owner, const JobServices::Scores& scores) {
  return Score(practice, std::move(task), owner, false, scores);
}

int FileScoreEngine::ScoreFileByIds(int practice, TaskResource task, HWND owner, const JobServices::Scores& scores) {
  return Score(practice, std::move(task), owner, true, scores);
}

int FileScoreEngine::Score(int practice, TaskResource task, HWND owner, bool byIds, const JobServices::Scores& scores) {
  SCORING_LOG(LOG_INFO, "FileScoreEngine->wavToSpeex begin");
  // The WAV itself is the fallback: a failed encoding does not end the scoring, it only means that
  // the larger file is uploaded.
  CString upload = task.wavPath;
  const CString ogg = task.wavPath + ".ogg";
  if (EncodeWavToSpeex(task.wavPath, ogg) == 0) {
    SCORING_LOG(LOG_INFO, "FileScoreEngine->wavToSpeex end");
    upload = ogg;
  }
  CAliOSS oss(scores.requests);
  CString reply;
  if (!oss.UploadFile(upload, "", &reply, nullptr)) return -1;
  CString uploadFileId, wavUrl;
  if (cJSON* root = cJSON_Parse(reply.GetString())) {
    uploadFileId = StringMember(root, "upload_file_id");
    if (!byIds) {
      wavUrl = StringMember(root, "cdn");
      // The service returns the address of the file as uploaded; the result is to carry the WAV
      // name, so "x.ogg" becomes "x.wav". Replace changes each ".ogg" in the address, not just the
      // last.
      wavUrl.Replace(".ogg", ".wav");
    }
    cJSON_Delete(root);
  }

  AudioMarkRequest mark;
  mark.resource_id = ResourceRows::Of(scores.requests).GetCurrentUserInfo().ResID;
  mark.area = task.region;
  if (!byIds && task.itemId > 0) {
    ItemRow row;
    // A row that is found overrides the caller's entity and order; without one the values in the
    // task stand. The task is held by value, so the caller's copy keeps its own.
    if (CItemTable::getItemRowByID(task.itemId, row) != 0) {
      task.entityId = row.Publish_no;
      task.order = std::atoi(row.Publish_xh.GetString());
    }
  }
  mark.set_id = task.setId;
  mark.entity_id = task.entityId;
  mark.order.Format("%d", task.order);
  if (!byIds) {
    mark.material_id = task.materialId;
    // Text is read only when there is no material id. The set, entity and order must be filled in
    // by now, since the path is built from them.
    if (mark.material_id.IsEmpty()) {
      mark.txt = ReadResourceText(
          scores.requests.config,
          PaperRootRecord::FolderOf(scores.paperRoot, ProgramConfigRecord::DataFolder(scores.requests.config)),
          mark.set_id, mark.entity_id, mark.order);
    }
  }
  mark.type = task.category;
  mark.practice = practice;
  mark.upload_file_id = uploadFileId;
  int code = -1;
  const CString seqId = RequestAudioMark(scores.requests, mark, code);
  if (!byIds && code == 10008) {
    // The window gets a normal "resultmark" with an empty XML, code "0" and score "0", so it does
    // not go on waiting.
    EngineUtil::SendResultToWindow(owner, task.id, "resultmark", EngineUtil::kEngineWindowTitle, "", "", "0", "", "0",
                                   task.category, "", "", "", "");
    return -2;
  }
  if (seqId.IsEmpty()) return -2;

  const CString url = MakePointUrl(seqId, HostsOf(scores.requests.config), scores.TestVersion(),
                                   ProgramConfigRecord::DataFolder(scores.requests.config));
  // Whole seconds are compared, so the limit falls between 120 and 121 s. Started at 5999 ms
  // (second 5), it strikes at 126000 ms, where 126 - 5 = 121 is the first difference above 120.
  const std::uint64_t start = GetTickCount64() / 1000;
  // The time and window checks stand at the top so that the "continue" paths below pass them too;
  // a server that keeps failing cannot hold the thread beyond the limit. A null owner skips the
  // window check.
  while (true) {
    if (GetTickCount64() / 1000 - start > 120) {
      SCORING_LOG(LOG_ERROR, "Online engine checkmark timeout (60s) seq_id:%s", seqId.GetString());
      return -1;
    }
    // The window that asked for the score was closed (the student left the item): nobody waits
    // for the result any more.
    if (owner != nullptr && !IsWindow(owner)) {
      SCORING_LOG(LOG_INFO, "Online engine checkmark ends, its window is closed: seq_id:%s", seqId.GetString());
      return -1;
    }
    Sleep(500);
    SCORING_LOG(LOG_INFO, "Online engine checkmark %s", url.GetString());
    CString body;
    int status = 0;
    if (!CCurlEx().Get_curl(url, body, status)) {
      SCORING_LOG(LOG_ERROR, "Online engine get url fail, code=%d", status);
      continue;
    }
    if (status != 0) {
      SCORING_LOG(LOG_INFO, "checkmark retry (1)");
      continue;
    }
    SCORING_LOG(LOG_INFO, "Online engine checkmark resp : %s", body.GetString());
    // 0 ends the polling; any other value is taken as "no result yet" and leads to another round.
    if (EngineUtil::HandleOnlineMarkResult(owner, body, task.id, task.category, uploadFileId, wavUrl,
                                           scores.requests.Transfer()) == 0) return 0;
    SCORING_LOG(LOG_INFO, "checkmark retry (2)");
  }
}
