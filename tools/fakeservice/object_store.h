#pragma once
// The fake object store: the form upload that the service's upload policy authorises.
//
// A multipart POST to the upload path with the fields "key", "OSSAccessKeyId", "policy",
// "signature" and "file" (and optionally "callback", "success_action_status", "submit") stores
// the file's bytes in memory under "key". Without a scripted reply it answers the status the
// form asks for in "success_action_status" (200, 201 or 204; else 204) with an empty body.
// A request that lacks a field or is not a form gets 400 and stores nothing; a scripted reply
// outside 200-299 stores nothing either. With RequireCredentials, an upload must also carry that
// access key id and the signature base64(HMAC-SHA1(secret, policy)) of its policy, else 403.
// Every stored object gets an upload file id ("F1", "F2", ...); with AnswerUploadIds the
// default reply is the one the service's upload callback gives: 200 with
// {"upload_file_id":"F<n>","cdn":"<upload address>/<key>"}.
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/fakeservice/http_server.h"

namespace fake {

struct StoredObject {
  std::string key;
  std::string filename;
  std::string contentType;
  std::string content;
  std::vector<FormField> fields;  // every part of the form but the file, in order
  std::string uploadId;
};

class ObjectStore {
 public:
  explicit ObjectStore(HttpServer& server, std::string path = "/oss");
  ~ObjectStore();
  ObjectStore(const ObjectStore&) = delete;
  ObjectStore& operator=(const ObjectStore&) = delete;

  std::string UploadUrl() const;
  void RequireCredentials(std::string accessKeyId, std::string secret);
  // The signature that an upload with `policy` must carry (for the service's policy route).
  std::string SignPolicy(const std::string& policy) const;
  // The upload policy the service's configuration address hands out for this store: "accessid"
  // (the required one, or "test-id"), "host" (this store's upload address unless given), a
  // base64 "policy" for the folder and its "signature", a base64 "callback", "dir" and "expire".
  std::string PolicyJson(const std::string& dir, const std::string& host = "") const;
  // Replies for the next uploads, in order; the last one repeats; empty returns to the default.
  void Script(std::vector<Reply> replies);
  // Unscripted uploads answer their upload file id (see above) rather than the bare status.
  void AnswerUploadIds(bool on = true);

  std::optional<StoredObject> ObjectByUploadId(const std::string& uploadId) const;
  std::optional<StoredObject> Object(const std::string& key) const;
  std::vector<std::string> Keys() const;
  int UploadCount() const;  // every POST to the upload path, stored or not

 private:
  Reply Handle(const Request& request);

  HttpServer& server_;
  std::string path_;
  mutable std::mutex mutex_;
  std::deque<Reply> script_;
  std::map<std::string, StoredObject> objects_;
  int uploads_ = 0;
  int stored_ = 0;
  bool answerIds_ = false;
  std::string accessKeyId_, secret_;  // empty: not checked
};

}  // namespace fake
