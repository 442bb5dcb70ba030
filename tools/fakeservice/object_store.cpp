/*
 * Takes form uploads over HTTP and keeps them in memory by object key. A POST runs through Handle,
 * which checks the form fields, then the credentials if they are set, picks a reply and stores the
 * file only when that reply is a success. PolicyJson and Handle both sign through SignPolicy, so a
 * policy handed out here verifies when it comes back unchanged. The mutex is not recursive, and
 * SignPolicy takes it itself, so it must be called without the lock.
 */
#include "tools/fakeservice/object_store.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "platform/crypt/base64.h"
#include "tools/fakeservice/codec.h"

namespace fake {

ObjectStore::ObjectStore(HttpServer& server, std::string path) : server_(server), path_(std::move(path)) {
  // The normalized path is kept because the destructor has to remove the route under the same
  // name: "oss" becomes "/oss", and an empty path becomes "/".
  if (path_.empty() || path_[0] != '/') path_ = "/" + path_;
  server_.AddRoute("POST", path_, [this](const Request& r) { return Handle(r); });
}

ObjectStore::~ObjectStore() { server_.RemoveRoute("POST", path_); }

std::string ObjectStore::UploadUrl() const { return server_.Url(path_); }

void ObjectStore::RequireCredentials(std::string accessKeyId, std::string secret) {
  std::lock_guard<std::mutex> lock(mutex_);
  accessKeyId_ = std::move(accessKeyId);
  secret_ = std::move(secret);
}

// The HMAC covers the policy text exactly as passed, which for an upload is the base64 form and
// not the JSON inside. The 20-byte SHA-1 result gives 28 base64 characters; a failed HMAC gives an
// empty string.
std::string ObjectStore::SignPolicy(const std::string& policy) const {
  std::string secret;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    secret = secret_;
  }
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!HMAC(EVP_sha1(), secret.data(), static_cast<int>(secret.size()),
            reinterpret_cast<const unsigned char*>(policy.data()), policy.size(), mac, &length)) {
    return {};
  }
  // Lookup of a name before `::` skips variables, so the local `secret` doesn't hide the scope of
  // the same name.
  return secret::Base64Encode(std::string(reinterpret_cast<const char*>(mac), length));
}

std::string ObjectStore::PolicyJson(const std::string& dir, const std::string& host) const {
  std::string accessKeyId;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    accessKeyId = accessKeyId_.empty() ? "test-id" : accessKeyId_;
  }
  const std::string policy =
      secret::Base64Encode(R"({"expiration":"2099-01-01T00:00:00Z","conditions":[["starts-with","$key",")" + dir + R"("]]})");
  const std::string callback = secret::Base64Encode(R"({"callbackUrl":"http://127.0.0.1/cb","callbackBody":"k=${object}"})");
  return R"({"accessid":")" + accessKeyId + R"(","host":")" + (host.empty() ? UploadUrl() : host) +
         R"(","policy":")" + policy + R"(","signature":")" + SignPolicy(policy) + R"(","callback":")" + callback +
         R"(","dir":")" + dir + R"(","expire":"4070908800"})";
}

// Replaces what is left of an earlier script rather than adding to it.
void ObjectStore::Script(std::vector<Reply> replies) {
  std::lock_guard<std::mutex> lock(mutex_);
  script_.assign(std::make_move_iterator(replies.begin()), std::make_move_iterator(replies.end()));
}

void ObjectStore::AnswerUploadIds(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  answerIds_ = on;
}

// Objects are indexed by key, so this scans them. If F1 and then F2 were uploaded under the same
// key, F1 is no longer found.
std::optional<StoredObject> ObjectStore::ObjectByUploadId(const std::string& uploadId) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [k, v] : objects_) {
    if (v.uploadId == uploadId) return v;
  }
  return std::nullopt;
}

std::optional<StoredObject> ObjectStore::Object(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = objects_.find(key);
  if (it == objects_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> ObjectStore::Keys() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> keys;
  for (const auto& [k, v] : objects_) keys.push_back(k);
  return keys;
}

int ObjectStore::UploadCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return uploads_;
}

Reply ObjectStore::Handle(const Request& request) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Counted before the checks, so refused uploads are included.
    ++uploads_;
  }
  for (const char* name : {"key", "OSSAccessKeyId", "policy", "signature", "file"}) {
    if (!request.Field(name)) return Reply::Text(400, std::string("missing form field ") + name);
  }
  const FormField* key = request.Field("key");
  if (key->content.empty()) return Reply::Text(400, "empty object key");
  const std::string signature = SignPolicy(request.Field("policy")->content);

  std::lock_guard<std::mutex> lock(mutex_);
  // An empty access key id turns off both comparisons, even when a secret is set.
  if (!accessKeyId_.empty() && (request.Field("OSSAccessKeyId")->content != accessKeyId_ ||
                                request.Field("signature")->content != signature)) {
    return Reply::Text(403, "<Error><Code>SignatureDoesNotMatch</Code></Error>");
  }

  Reply reply;
  // The number is only previewed here; stored_ goes up once the object is kept, so an upload
  // refused by a script uses up no id.
  const std::string uploadId = "F" + std::to_string(stored_ + 1);
  if (!script_.empty()) {
    reply = script_.front();
    // The last reply stays in the queue: a script of 503 and 200 answers 503, 200, 200 and so on.
    if (script_.size() > 1) script_.pop_front();
  } else if (answerIds_) {
    reply = Reply::Json(200, R"({"upload_file_id":")" + uploadId + R"(","cdn":")" + UploadUrl() + "/" + key->content +
                                 R"("})");
  } else {
    const FormField* wanted = request.Field("success_action_status");
    const std::string status = wanted ? wanted->content : "";
    // stoi sees only the two literal values compared here, so form text can't make it throw.
    reply.status = (status == "200" || status == "201") ? std::stoi(status) : 204;
  }
  if (reply.status < 200 || reply.status > 299) return reply;

  const FormField* file = request.Field("file");
  StoredObject object{key->content, file->filename, file->contentType, file->content, {}, uploadId};
  ++stored_;
  for (const FormField& f : request.form) {
    if (f.name != "file") object.fields.push_back(f);
  }
  objects_[key->content] = std::move(object);
  return reply;
}

}  // namespace fake
