/*
 * Sends crash dumps from a pool thread and clears each one out of the crash folder once upload and
 * feedback have both succeeded. Start posts one process-wide job; its Execute lists the dumps and
 * hands each path to UploadOne, which fetches a form policy, checks its host, posts the file and
 * passes the store's reply to SubmitFeedback. A false from any of these steps leaves that file in
 * place, and the loop goes on with the next one.
 */
#include "client/app/upload_dump_thread.h"

#include <cjson/cJSON.h>
#include <dirent.h>

#include <cerrno>
#include <cstring>

#include "client/app/mini_dumper.h"
#include "client/core/log.h"
#include "client/core/vek_global.h"
#include "client/server/curl_ex.h"
#include "client/server/upload_policy.h"
#include "platform/win/file.h"

namespace {

// The policy's callback, which CUploadPolicy does not require, is one of the dump form's fields.
bool HasCallback(const CString& reply) {
  // A reply that is not JSON parses to null, which cJSON_IsString and cJSON_Delete both accept.
  // The answer is taken before the delete because callback points into the tree.
  cJSON* json = cJSON_Parse(reply.GetString());
  const cJSON* callback = json != nullptr ? cJSON_GetObjectItemCaseSensitive(json, "callback") : nullptr;
  const bool ok = cJSON_IsString(callback);
  cJSON_Delete(json);
  return ok;
}

}  // namespace

bool UploadDumpThread::Start(const MachineFacts& facts, const std::string& version, const CString& ossName,
                             const JobServices::Requests& requests) {
  // Posted once a start, lives until the process ends.
  static auto* job = new UploadDumpThread(facts, version, ossName, requests);
  return VekGlobal::GetThreadPool().PostRequest(job);
}

bool ListFilesByExtension(const CString& folder, const CString& extension, std::vector<CString>& names) {
  const std::string path = win::ResolvePath(folder.GetString());
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) {
    VEK_LOG(LOG_ERROR, "Invalid File Handle.Error is %u\n", static_cast<unsigned>(errno));
    return false;
  }
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // The last dot counts: "a.b.dmp" matches ".dmp", "a.dmp.tmp" does not. A name without a dot
    // must be skipped, since compare throws for a position past the end.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) continue;
    if (name.compare(dot, std::string::npos, extension.GetString()) == 0) names.emplace_back(name.c_str());
  }
  ::closedir(dir);
  return true;
}

// Without a backslash ReverseFind gives -1, so Mid starts at 0 and keeps the whole text; for
// "d\a.dmp" it gives 1 and Mid(2) is "a.dmp".
CString GetFileNameOfPath(const CString& path) { return path.Mid(path.ReverseFind('\\') + 1); }

int UploadDumpThread::Execute() {
  const CString crashFolder = GetCrashFolder();
  std::vector<CString> names;
  if (ListFilesByExtension(crashFolder, ".dmp", names)) {
    for (const CString& name : names) {
      const CString path = crashFolder + name;
      if (!UploadOne(path)) continue;
      const CString backup = GetBackupFolder() + name;
      if (!::MoveFile(path.GetString(), backup.GetString())) ::DeleteFile(path.GetString());
    }
    VEK_LOG(LOG_INFO, "UploadDumpThread completed");
  }
  return 0;
}

bool UploadDumpThread::UploadOne(const CString& path) {
  const CString configUrl = ossName_ + "?dir=dump";
  if (!win::IsRegularFile(win::ResolvePath(path.GetString()))) {
    VEK_LOG(LOG_ERROR, "Dmp File Not Exist");
    return false;
  }
  CString reply;
  int code = 0;
  if (!CCurlEx().Get_curl(configUrl, reply, code)) {
    VEK_LOG(LOG_ERROR, "Upload Url Request Failed");
    return false;
  }
  UploadPolicy policy;
  if (!CUploadPolicy::Parse(reply, policy) || !HasCallback(reply)) {
    VEK_LOG(LOG_ERROR, "UploadFile Config Json NULL");
    return false;
  }
  // The address to post to comes out of the reply, so this check has to stay ahead of PostForm.
  if (!CUploadPolicy::IsTrustedHost(policy.host, requests_.config)) {
    VEK_LOG(LOG_ERROR, "Upload dumpfile Failed");
    return false;
  }
  // PostForm accepts only HTTP 200, so the form asks the store to answer success with that status.
  // A dir of "dump/" and the file "a.dmp" make the key "dump/a.dmp".
  const std::vector<CurlFormField> fields = {
      {"OSSAccessKeyId", policy.accessid},
      {"policy", policy.policy},
      {"signature", policy.signature},
      {"callback", policy.callback},
      {"key", policy.dir + GetFileNameOfPath(path)},
      {"success_action_status", "200"},
  };
  CString content;
  if (!PostForm(fields, path, policy.host, content)) {
    VEK_LOG(LOG_ERROR, "Upload dumpfile Failed");
    return false;
  }
  return SubmitFeedback(content);
}

bool UploadDumpThread::PostForm(const std::vector<CurlFormField>& fields, const CString& filePath,
                                const CString& url, CString& reply) {
  std::string text;
  if (!PostMultipartForm(fields, filePath, url, text)) return false;
  reply = text.c_str();
  return true;
}

bool UploadDumpThread::SubmitFeedback(const CString& content) {
  return CLogCollectUtil::SubmitFeedback(requests_, content, facts_, version_);
}
