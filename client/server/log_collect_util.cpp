#include "client/server/log_collect_util.h"

#include <cjson/cJSON.h>
#include <minizip/zip.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "client/core/app_paths.h"
#include "client/core/file_util.h"
#include "client/core/log.h"
#include "client/core/time_util.h"
#include "client/db/resource_rows.h"
#include "client/server/curl_ex.h"
#include "client/server/srv_interface.h"
#include "client/server/upload_policy.h"
#include "platform/http/http_client.h"
#include "platform/win/file.h"

namespace {

// The form post may take as long as the object store's other uploads.
constexpr long kPostTimeoutSeconds = 1200;

std::string SystemPath(const CString& path) { return win::ResolvePath(path.GetString()); }

// The local time as "%Y%m%d_%H%M%S".
CString StampText() {
  CString text = CTimeUtil::Now();
  text.Remove('-');
  text.Remove(':');
  text.Replace(" ", "_");
  return text;
}

// Creates the zip file "<stem>.zip", or "<stem>_1.zip", "<stem>_2.zip" ... when that name is
// taken (two collections within one second share the stem): the file is made exclusively, so an
// existing file is never opened, let alone overwritten. False when no name could be had.
bool CreateUniqueZipFile(const CString& stem, CString& zipPath) {
  constexpr int kMaxSuffix = 1000;
  for (int n = 0; n < kMaxSuffix; ++n) {
    CString candidate;
    if (n == 0) {
      candidate.Format("%s.zip", stem.GetString());
    } else {
      candidate.Format("%s_%d.zip", stem.GetString(), n);
    }
    // A name taken in another letter case resolves to that file and counts as taken.
    const int fd = ::open(win::ResolveForCreate(candidate.GetString()).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          0666);
    if (fd >= 0) {
      ::close(fd);
      zipPath = candidate;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// The account as part of a file name: separators cannot lead elsewhere.
CString FileNamePart(CString text) {
  text.Replace("/", "_");
  text.Replace("\\", "_");
  return text;
}

enum class AddResult { kAdded, kSkipped, kFailed };

// Adds one file under the entry name. A file that cannot be opened is skipped; a failure of
// the zip library, or of reading once the entry was begun, fails the add.
AddResult AddFile(zipFile zip, const CString& file, const CString& entryName) {
  std::string path = SystemPath(file);
  FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) {
    VEK_LOG(LOG_WARNING, "log collection skips %s", file.GetString());
    return AddResult::kSkipped;
  }
  zip_fileinfo info{};
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    std::tm local{};
    localtime_r(&st.st_mtime, &local);
    info.tmz_date.tm_sec = local.tm_sec;
    info.tmz_date.tm_min = local.tm_min;
    info.tmz_date.tm_hour = local.tm_hour;
    info.tmz_date.tm_mday = local.tm_mday;
    info.tmz_date.tm_mon = local.tm_mon;
    info.tmz_date.tm_year = local.tm_year + 1900;
  }
  int rc = zipOpenNewFileInZip64(zip, entryName.GetString(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                 Z_DEFAULT_COMPRESSION, 1);
  bool failed = rc != ZIP_OK;
  if (!failed) {
    char block[16384];
    for (;;) {
      std::size_t n = std::fread(block, 1, sizeof(block), in);
      if (n > 0 && zipWriteInFileInZip(zip, block, static_cast<unsigned>(n)) != ZIP_OK) {
        failed = true;
        break;
      }
      if (n < sizeof(block)) {
        failed = std::ferror(in) != 0;
        break;
      }
    }
    if (zipCloseFileInZip(zip) != ZIP_OK) failed = true;
  }
  std::fclose(in);
  if (failed) {
    VEK_LOG(LOG_ERROR, "log collection failed to add %s as %s", file.GetString(), entryName.GetString());
    return AddResult::kFailed;
  }
  return AddResult::kAdded;
}

CString JsonText(const cJSON* json, const char* member) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(json, member);
  return cJSON_IsString(item) && item->valuestring != nullptr ? CString(item->valuestring) : CString();
}

// The part of a path after its last separator.
CString FileNameOf(const CString& path) {
  int cut = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
  return path.Mid(cut + 1);
}

}  // namespace

bool CLogCollectUtil::CollectLogs(const std::vector<CString>& days, CString& zipPath, const std::string& account) {
  CString app = AppPaths::GetAppDirectory();
  CString logFolder = app + "\\Log\\";
  CString updateLogFolder = app + "\\Temp\\update\\log\\";
  CString stem;
  stem.Format("%s\\log_%s_%s", app, FileNamePart(account.c_str()), StampText());
  if (!CreateUniqueZipFile(stem, zipPath)) {
    VEK_LOG(LOG_ERROR, "log collection cannot create a zip named %s", stem.GetString());
    zipPath = "";
    return false;
  }
  // The file made above, still empty: the zip library writes it from the start.
  zipFile zip = zipOpen64(SystemPath(zipPath).c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) {
    VEK_LOG(LOG_ERROR, "log collection cannot create %s", zipPath.GetString());
    std::remove(SystemPath(zipPath).c_str());
    return false;
  }
  bool outcome = true;
  for (const CString& day : days) {
    std::vector<CString> files;
    CFileUtil::ListFiles(app + "\\Log", "log_" + day + ".log", 0, files);
    CFileUtil::ListFiles(app + "\\Temp\\update\\log", day, 1, files);
    for (const CString& file : files) {
      CString entryName = file;
      if (file.Find(logFolder) >= 0) {
        entryName.Replace(logFolder, "");
      } else {
        entryName.Replace(updateLogFolder, "\\UpdateLog\\");
      }
      if (AddFile(zip, file, entryName) == AddResult::kFailed) {
        outcome = false;
        break;
      }
    }
  }
  if (zipClose(zip, nullptr) != ZIP_OK) {
    VEK_LOG(LOG_ERROR, "log collection cannot finish %s", zipPath.GetString());
    outcome = false;
  }
  return outcome;
}

bool CLogCollectUtil::UploadLogZip(const JobServices::Requests& requests, const CString& zipPath,
                                   const CString& feedback, const CString& contact, const MachineFacts& facts,
                                   const std::string& version) {
  try {
    CString configUrl = CSrvInterface::GetOSSName(requests.config, "?dir=dump");
    if (!win::IsRegularFile(SystemPath(zipPath))) throw std::runtime_error("Zip File Not Exist");
    CString reply;
    int code = 0;
    if (!CCurlEx().Get_curl(configUrl, reply, code)) throw std::runtime_error("Upload Url Request Failed");
    cJSON* config = cJSON_Parse(reply.GetString());
    if (config == nullptr || !cJSON_IsObject(config)) {
      cJSON_Delete(config);
      throw std::runtime_error("UploadFile Config Json NULL");
    }
    std::vector<CurlFormField> fields = {
        {"OSSAccessKeyId", JsonText(config, "accessid")},
        {"policy", JsonText(config, "policy")},
        {"signature", JsonText(config, "signature")},
        {"callback", JsonText(config, "callback")},
        {"key", JsonText(config, "dir") + FileNameOf(zipPath)},
        {"success_action_status", "200"},
    };
    CString host = JsonText(config, "host");
    cJSON_Delete(config);
    // The zip goes only to the object store (https on its domain), as every other upload.
    if (!CUploadPolicy::IsTrustedHost(host, requests.config)) throw std::runtime_error("UpLoad File Failed");
    CString content;
    if (!PostLogForm(fields, zipPath, host, feedback, contact, content)) {
      throw std::runtime_error("UpLoad File Failed");
    }
    return SubmitFeedback(requests, content, facts, version);
  } catch (const std::exception& e) {
    VEK_LOG(LOG_ERROR, "%s", e.what());
    return false;
  }
}

bool PostMultipartForm(const std::vector<CurlFormField>& fields, const CString& filePath, const CString& url,
                       std::string& reply) {
  HttpClient http;
  if (!http.Ready()) {
    VEK_LOG(LOG_ERROR, "curl_easy_init() failed");
    return false;
  }
  HttpRequest request;
  request.url = url.str();
  for (const CurlFormField& field : fields) {
    request.form.push_back({field.name.str(), std::string(field.value.GetString(), field.value.GetLength()), false});
  }
  if (!filePath.IsEmpty()) request.form.push_back({"file", filePath.str(), true});
  request.form.push_back({"submit", "Submit", false});
  request.headers = {"Expect:"};
  request.bodyLimit = kFormReplyLimit;
  request.timeoutMs = kPostTimeoutSeconds * 1000;
  HttpResponse response = http.Send(request);

  if (response.truncated) {
    VEK_LOG(LOG_ERROR, "curl_easy_perform() failed: reply longer than %zu bytes", kFormReplyLimit);
    return false;
  }
  if (!response.ok()) {
    VEK_LOG(LOG_ERROR, "curl_easy_perform() failed: %s\n", HttpClient::ErrorText(response.error).c_str());
    return false;
  }
  if (response.status != 200) {
    VEK_LOG(LOG_ERROR, "curl_easy_perform() failed, responseCode=%ld", response.status);
    return false;
  }
  reply = std::move(response.body);
  VEK_LOG(LOG_INFO, "curl_easy_perform() success");
  return true;
}

bool CLogCollectUtil::PostLogForm(const std::vector<CurlFormField>& fields, const CString& filePath,
                                  const CString& url, const CString& feedback, const CString& contact,
                                  CString& content) {
  std::string reply;
  if (!PostMultipartForm(fields, filePath, url, reply)) return false;
  cJSON* json = cJSON_Parse(reply.c_str());
  if (json != nullptr && cJSON_IsObject(json)) {
    cJSON_AddStringToObject(json, "feedback", feedback.GetString());
    cJSON_AddStringToObject(json, "contact", contact.GetString());
    char* printed = cJSON_PrintUnformatted(json);
    if (printed != nullptr) content = printed;
    cJSON_free(printed);
    // The user's feedback and contact details are not logged, only their lengths.
    VEK_LOG(LOG_INFO, "curl_easy_perform() response: reply %zu bytes, feedback %d bytes, contact %d bytes",
            reply.size(), feedback.GetLength(), contact.GetLength());
  }
  cJSON_Delete(json);
  return true;
}

bool CLogCollectUtil::SubmitFeedback(const JobServices::Requests& requests, const CString& content,
                                     const MachineFacts& facts, const std::string& version) {
  std::vector<CString> params;
  params.push_back(CString("sn\x01") + "test");
  params.push_back(CString("token\x01") + requests.Token().c_str());
  params.push_back(CString("client_version\x01") + version.c_str());
  params.push_back(CString("r_code\x01") + requests.AccountName().c_str());
  params.push_back(CString("system_type\x01") + "9");
  params.push_back(CString("m_code\x01") + facts.deviceId.c_str());
  params.push_back(CString("feedback_content\x01") + content);
  params.push_back(CString("system_version\x01") + facts.osDescription.c_str());
  params.push_back(CString("m_name\x01") + ResourceRows::Of(requests).GetCurrentUserInfo().Name);
  CString body, msg;
  int code = -1;
  return requests.Send("m/feedback/submit", params, body, code, msg) && code == 0;
}

CString CLogCollectUtil::GetFileName(const CString& path) {
  const int slash = path.ReverseFind('\\');
  return slash < 0 ? path : path.Mid(slash + 1);
}
