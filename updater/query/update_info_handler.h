#pragma once
// The update query: one signed POST asking the service for the client versions newer than the
// installed one, and the parse of its reply.
//
// Reply: a JSON array whose first element carries "code" (the number 0 on success), "msg" and
// "body" {"client_version": latest, "update": [entries]}; each entry has "client_version",
// "force", "client_verions_name" (spelled so by the service), "text" and "link". Only entries
// newer than the installed update id are kept, in reply order. Not an array: 3 "数据格式异常！";
// a first element whose code is not the number 0: 2 with its "msg". HTTP statuses are not
// examined. Members missing or of another type read as 0 or empty text.
#include <memory>
#include <string>
#include <vector>

#include "updater/query/http_handler.h"

namespace vekupdate {

class UpdateInfoHandler : public HttpHandler {
 public:
  // One version entry, shared with the update sequence.
  struct UpdateInfo {
    int clientVersion = 0;
    int force = 0;
    std::string versionName;
    std::string text;
    std::string link;
  };
  using Entries = std::vector<std::shared_ptr<UpdateInfo>>;

  // The parse of a reply text (converted from UTF-8 first): 0, or the error code with its
  // message. `latest` and `entries` are filled only as far as the parse got.
  static int ParseReply(const std::string& reply, int installedId, int* latest, Entries* entries, std::string* message);

  UpdateInfoHandler(int installedId, std::string url, std::string body);

  // Logs the request (its sign left out) and the response, then the base Notify.
  void Notify() override;
  // Logs "[收到异常]" with the code and message.
  void OnError() override;
  // The reply parser: sets the code and message and throws the code on failure.
  void OnResponse() override;

  int InstalledUpdateId() const { return installedId_; }
  int LatestUpdateId() const { return latestId_; }
  const Entries& Updates() const { return entries_; }

 private:
  int installedId_;
  int latestId_ = 0;
  Entries entries_;
};

}  // namespace vekupdate
