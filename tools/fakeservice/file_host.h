#pragma once
// Static file hosting for packages and other downloads: registered byte blobs served by GET
// (and HEAD) at their paths, with a scripted status, delay, speed and cut-off.
//
// A request with "Range: bytes=N-" or "bytes=N-M" gets 206 with those bytes and
// "Content-Range: bytes N-M/size"; a start at or past the end gets 416 with
// "Content-Range: bytes */size". With ignoreRange the host answers 200 with the whole file, as
// a server without range support does.
#include <string>

#include "tools/fakeservice/http_server.h"

namespace fake {

struct FileOptions {
  int status = 200;              // other than 200: the body is a short error text
  int delayMs = 0;               // before the answer starts
  long long bytesPerSecond = 0;  // > 0: the body trickles
  long long breakAfter = -1;     // >= 0: full length announced, connection cut after this many bytes
  std::string contentType = "application/octet-stream";
  bool ignoreRange = false;
};

class FileHost {
 public:
  explicit FileHost(HttpServer& server) : server_(server) {}

  // Serves `bytes` at `path` (replacing an earlier file there). Returns the file's URL.
  std::string AddFile(const std::string& path, std::string bytes, FileOptions options = {});
  void RemoveFile(const std::string& path);
  std::string Url(const std::string& path) const { return server_.Url(path); }
  int DownloadCount(const std::string& path) const;  // GET requests for the path

 private:
  HttpServer& server_;
};

}  // namespace fake
