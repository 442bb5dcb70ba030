#include "tools/fakeservice/file_host.h"

#include <memory>

namespace fake {

namespace {
std::string Rooted(const std::string& path) { return (path.empty() || path[0] != '/') ? "/" + path : path; }
}  // namespace

std::string FileHost::AddFile(const std::string& path, std::string bytes, FileOptions options) {
  const std::string p = Rooted(path);
  auto blob = std::make_shared<const std::string>(std::move(bytes));
  server_.AddRoute("GET", p, [blob, options](const Request&) {
    Reply r;
    r.status = options.status;
    r.delayMs = options.delayMs;
    if (options.status == 200) {
      r.body = *blob;
      r.contentType = options.contentType;
      r.bytesPerSecond = options.bytesPerSecond;
      r.breakAfter = options.breakAfter;
    } else {
      r.body = "status " + std::to_string(options.status);
    }
    return r;
  });
  return server_.Url(p);
}

void FileHost::RemoveFile(const std::string& path) { server_.RemoveRoute("GET", Rooted(path)); }

int FileHost::DownloadCount(const std::string& path) const { return server_.CallCount("GET", Rooted(path)); }

}  // namespace fake
