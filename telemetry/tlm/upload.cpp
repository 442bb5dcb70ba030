#include "telemetry/tlm/upload.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/http/http_client.h"
#include "platform/http/loopback_url.h"
#include "platform/base/mutex.h"
#include "platform/win/file.h"

namespace tlm {

namespace {

constexpr char kDefaultEndpoint[] = "https://stats.norvanevek.cn";
constexpr unsigned char kDefaultMask = 0x5A;
constexpr std::size_t kReplyLimit = 64u << 10;
constexpr long kConnectTimeoutMs = 10000;
constexpr long kTransferTimeoutMs = 30000;

vek::Mutex g_settingsLock;
std::unique_ptr<UploadSettings> g_settings GUARDED_BY(g_settingsLock);

std::string ThisLibraryFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&ThisLibraryFolder), &info) == 0 || !info.dli_fname) return ".";
  return std::filesystem::path(info.dli_fname).parent_path().string();
}

// Holds flock on "<path>.lock" for its lifetime (none when the lock file cannot be made).
class FileLock {
 public:
  explicit FileLock(const std::string& path) : fd_(::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_;
};

bool ReadWhole(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

// Replaces the file by exactly these lines (removes it when there are none). False when it could
// not be written; the old file then stays as it was.
bool RewriteOffline(const std::string& path, const std::vector<std::string>& lines) {
  std::error_code ec;
  if (lines.empty()) {
    std::filesystem::remove(path, ec);
    return !ec;
  }
  const std::string temp = path + ".tmp";
  {
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok = true;
    for (const std::string& line : lines) ok = ok && std::fwrite(line.data(), 1, line.size(), f) == line.size();
    ok = ok && std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::filesystem::rename(temp, path, ec);
  if (ec) std::filesystem::remove(temp, ec);
  return !ec;
}

}  // namespace

UploadSettings LoadSettings(const std::string& libraryFolder) {
  UploadSettings s;
  const std::string ini = libraryFolder + "/config/tlm.ini";
  s.endpoint = GetPrivateProfileStdString("Upload", "Endpoint", kDefaultEndpoint, ini.c_str());
  while (!s.endpoint.empty() && s.endpoint.back() == '/') s.endpoint.pop_back();
  // The documents carry the device's and the user's identifiers, and the mask hides nothing: off
  // this machine they go over TLS only, to the host the file names.
  constexpr char kPlain[] = "http://";
  if (::strncasecmp(s.endpoint.c_str(), kPlain, sizeof kPlain - 1) == 0 && !IsLoopbackUrl(s.endpoint)) {
    s.endpoint = "https://" + s.endpoint.substr(sizeof kPlain - 1);
    std::fprintf(stderr, "tlm.ini names a plain http endpoint off this machine; it is reached over https: %s\n",
                 s.endpoint.c_str());
  }
  const std::string mask = GetPrivateProfileStdString("Upload", "Mask", "", ini.c_str());
  s.mask = kDefaultMask;
  if (!mask.empty()) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(mask.c_str(), &end, 0);
    if (end && *end == '\0' && v <= 255) s.mask = static_cast<unsigned char>(v);
  }
  s.offlinePath = libraryFolder + "/tlm.log";
  s.cookiePath = libraryFolder + "/post.cookie";
  return s;
}

const UploadSettings& Settings() {
  vek::MutexLock lock(g_settingsLock);
  if (!g_settings) g_settings = std::make_unique<UploadSettings>(LoadSettings(ThisLibraryFolder()));
  return *g_settings;
}

void SetSettingsForTest(const UploadSettings& settings) {
  vek::MutexLock lock(g_settingsLock);
  g_settings = std::make_unique<UploadSettings>(settings);
}

int GzipCompress(const std::string& text, std::string* out) {
  z_stream z{};
  int rc = deflateInit2(&z, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  if (rc != Z_OK) return rc;
  out->assign(deflateBound(&z, static_cast<uLong>(text.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out->data());
  z.avail_out = static_cast<uInt>(out->size());
  rc = deflate(&z, Z_FINISH);
  const std::size_t written = out->size() - z.avail_out;
  deflateEnd(&z);
  if (rc != Z_STREAM_END) return rc == Z_OK ? Z_BUF_ERROR : rc;
  out->resize(written);
  return Z_OK;
}

bool GzipDecompress(const std::string& data, std::size_t limit, std::string* out) {
  out->clear();
  z_stream z{};
  if (inflateInit2(&z, 31) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  char buffer[4096];
  int rc = Z_OK;
  while (rc == Z_OK && out->size() < limit) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_SYNC_FLUSH);
    const std::size_t n = sizeof buffer - z.avail_out;
    out->append(buffer, std::min(n, limit - out->size()));
    if (n == 0 && rc == Z_OK) break;
  }
  inflateEnd(&z);
  return rc == Z_OK || rc == Z_STREAM_END;
}

void MaskBytes(std::string& data, unsigned char mask) {
  for (char& c : data) c = static_cast<char>(static_cast<unsigned char>(c) ^ mask);
}

SendResult SendOnline(const std::string& document, std::string* reply) {
  const UploadSettings& settings = Settings();
  std::string body;
  const int zrc = GzipCompress(document, &body);
  if (zrc != Z_OK) {
    std::printf("Cannot compress post msg!\n");
    return SendResult::kNotCompressed;
  }
  MaskBytes(body, settings.mask);
  const std::string url = settings.endpoint + "/scs?cmd=statsdklog&logver=1.0.1&size=" + std::to_string(document.size());
  HttpClient http;
  if (!http.Ready()) return SendResult::kUnreached;
  HttpRequest request;
  request.url = url;
  request.post = true;
  request.body = body;
  request.headers = {"Content-length: " + std::to_string(body.size()), "Connection: Keep-Alive", "Charset: utf-8",
                     "Content-Type: application/x-gzip"};
  request.bodyLimit = kReplyLimit * 4;  // a runaway answer ends the transfer
  request.connectTimeoutMs = kConnectTimeoutMs;
  request.timeoutMs = kTransferTimeoutMs;
  if (win::IsRegularFile(settings.cookiePath)) request.cookieFile = settings.cookiePath;
  HttpResponse response = http.Send(request);
  const int rc = response.error;
  const long status = response.status;
  std::string& received = response.body;
  if (rc != 0) {
    std::fprintf(stderr, "%s\n返回值:%d\n", HttpClient::ErrorText(rc).c_str(), rc);
    std::printf("Online sender failed!\n");
    return SendResult::kUnreached;
  }
  if (status < 200 || status > 299) {
    std::fprintf(stderr, "http返回错误 %ld\n", status);
    std::printf("Online sender failed!\n");
    return SendResult::kRefused;
  }
  MaskBytes(received, settings.mask);
  if (reply) GzipDecompress(received, kReplyLimit, reply);
  return SendResult::kSent;
}

std::vector<std::string> SplitOfflineLines(const std::string& content) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at; (at = content.find('\n', from)) != std::string::npos; from = at + 1) {
    if (at > from) lines.push_back(content.substr(from, at + 1 - from));
  }
  return lines;
}

std::size_t BoundOfflineLines(std::vector<std::string>& lines, std::size_t limit) {
  std::size_t total = 0;
  std::size_t keepFrom = lines.size();
  while (keepFrom > 0 && total + lines[keepFrom - 1].size() <= limit) total += lines[--keepFrom].size();
  lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(keepFrom));
  return keepFrom;
}

int FlushRecords(SessionState& s, DocumentParts parts, std::int32_t* status) {
  const std::string text = BuildDocument(s, parts, NowSeconds());
  if (text.empty()) {
    std::printf("No data to send\n");
    return 0;
  }
  const UploadSettings& settings = Settings();
  FileLock lock(settings.offlinePath);
  std::vector<std::string> unsent;
  std::string content;
  const bool hadFile = win::IsRegularFile(settings.offlinePath);
  if (hadFile && ReadWhole(settings.offlinePath, &content)) {
    const std::vector<std::string> stored = SplitOfflineLines(content);
    if (stored.empty()) std::printf("sender | can not get offline log!\n");
    bool reachable = true;
    for (const std::string& line : stored) {
      if (!reachable) {
        unsent.push_back(line);
        continue;
      }
      const SendResult r = SendOnline(line, &s.lastReply);
      if (r == SendResult::kSent) continue;
      std::printf("Offline save data %s send failed!\n", line.c_str());
      unsent.push_back(line);
      reachable = r != SendResult::kUnreached;
    }
  }
  const bool sent = SendOnline(text, &s.lastReply) == SendResult::kSent;
  if (!sent) unsent.push_back(text);
  const std::size_t dropped = BoundOfflineLines(unsent, settings.offlineLimit);
  const bool sentBefore = hadFile || !unsent.empty();
  if (sentBefore && !RewriteOffline(settings.offlinePath, unsent)) {
    std::printf("Cannot open log file!\n");
    std::printf("Offline save data failed!\n");
    if (!sent) return 20035;
  }
  s.events.clear();
  if (dropped > 0) {
    std::fprintf(stderr, "tlm: the offline file is full: %zu oldest documents dropped\n", dropped);
    RecordEvent(s, "tlm_offline_dropped", "tlm_offline_dropped", "{\"documents\":" + std::to_string(dropped) + "}");
  }
  *status = sent ? 2 : 1;
  return 0;
}

}  // namespace tlm
