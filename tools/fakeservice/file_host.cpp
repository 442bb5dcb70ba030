#include "tools/fakeservice/file_host.h"

#include <memory>

namespace fake {

namespace {
std::string Rooted(const std::string& path) { return (path.empty() || path[0] != '/') ? "/" + path : path; }

// "bytes=N-" or "bytes=N-M" (one range); false for anything else, which is then ignored.
bool ParseRange(const std::string& header, long long size, long long* first, long long* last) {
  const std::string prefix = "bytes=";
  if (header.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string range = header.substr(prefix.size());
  const std::size_t dash = range.find('-');
  if (dash == std::string::npos || dash == 0 || range.find(',') != std::string::npos) return false;
  try {
    *first = std::stoll(range.substr(0, dash));
    *last = dash + 1 < range.size() ? std::stoll(range.substr(dash + 1)) : size - 1;
  } catch (...) {
    return false;
  }
  if (*first >= size) return true;  // unsatisfiable: 416
  if (*first < 0 || *last < *first) return false;
  if (*last > size - 1) *last = size - 1;
  return true;
}
}  // namespace

std::string FileHost::AddFile(const std::string& path, std::string bytes, FileOptions options) {
  const std::string p = Rooted(path);
  auto blob = std::make_shared<const std::string>(std::move(bytes));
  server_.AddRoute("GET", p, [blob, options](const Request& request) {
    Reply r;
    r.status = options.status;
    r.delayMs = options.delayMs;
    const long long size = static_cast<long long>(blob->size());
    long long first = 0, last = 0;
    if (options.status == 200 && !options.ignoreRange && request.HasHeader("Range") &&
        ParseRange(request.Header("Range"), size, &first, &last)) {
      if (first >= size) {
        r.status = 416;
        r.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
        return r;
      }
      r.status = 206;
      r.headers.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                                                  std::to_string(size));
      r.body = blob->substr(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first + 1));
      r.contentType = options.contentType;
      r.bytesPerSecond = options.bytesPerSecond;
      r.breakAfter = options.breakAfter;
    } else if (options.status == 200) {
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
