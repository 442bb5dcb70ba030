#include "tools/fakeservice/signed_service.h"

#include <cJSON.h>

#include <cmath>
#include <ctime>
#include <memory>

#include "platform/crypt/base64.h"
#include "tools/fakeservice/codec.h"

namespace fake {

namespace {

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

Json Parse(const std::string& text) { return Json(cJSON_ParseWithLength(text.data(), text.size()), &cJSON_Delete); }

std::string Print(const cJSON* item) {
  char* s = cJSON_PrintUnformatted(item);
  std::string out = s ? s : "";
  cJSON_free(s);
  return out;
}

std::string JsonString(const std::string& text) {
  Json s(cJSON_CreateString(text.c_str()), &cJSON_Delete);
  return Print(s.get());
}

// A JSON number as the request wrote it (integers without a fraction).
std::string NumberText(const cJSON* item) {
  double v = item->valuedouble;
  if (std::nearbyint(v) == v && std::fabs(v) < 9.0e15) return std::to_string(static_cast<long long>(v));
  return Print(item);
}

const cJSON* Member(const cJSON* object, const char* name) {
  return cJSON_IsObject(object) ? cJSON_GetObjectItemCaseSensitive(object, name) : nullptr;
}

ServiceReply SystemTime(const ServiceCall&) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
  return ServiceReply::Ok("{\"time_stamp\":" + std::to_string(static_cast<long long>(now)) +
                          ",\"date\":" + JsonString(date) + "}");
}

}  // namespace

// ---- ServiceCall ------------------------------------------------------------------------------

bool ServiceCall::HasParam(const std::string& name) const {
  Json params = Parse(paramsJson);
  return Member(params.get(), name.c_str()) != nullptr;
}

std::string ServiceCall::Param(const std::string& name) const {
  Json params = Parse(paramsJson);
  const cJSON* item = Member(params.get(), name.c_str());
  if (!item) return {};
  if (cJSON_IsString(item)) return item->valuestring;
  if (cJSON_IsNumber(item)) return Print(item);
  return Print(item);
}

std::vector<std::string> ServiceCall::ParamNames() const {
  std::vector<std::string> names;
  Json params = Parse(paramsJson);
  if (!cJSON_IsObject(params.get())) return names;
  for (const cJSON* c = params->child; c; c = c->next) names.emplace_back(c->string ? c->string : "");
  return names;
}

// ---- ServiceReply -----------------------------------------------------------------------------

ServiceReply ServiceReply::Ok(std::string bodyJson) {
  ServiceReply r;
  r.code = 0;
  r.msg = "";
  r.body = std::move(bodyJson);
  return r;
}

ServiceReply ServiceReply::Error(int code, std::string msg) {
  ServiceReply r;
  r.code = code;
  r.msg = std::move(msg);
  return r;
}

ServiceReply ServiceReply::Raw(int httpStatus, std::string text) {
  ServiceReply r;
  r.httpStatus = httpStatus;
  r.rawText = std::move(text);
  return r;
}

// ---- SignedService ----------------------------------------------------------------------------

SignedService::SignedService(HttpServer& server) : SignedService(server, Options()) {}

SignedService::SignedService(HttpServer& server, Options options) : server_(server), options_(std::move(options)) {
  if (options_.mount.empty() || options_.mount[0] != '/') options_.mount = "/" + options_.mount;
  routes_["system/time"] = &SystemTime;
  server_.AddRoute("POST", options_.mount + "*", [this, gate = gate_](const Request& r) {
    {
      std::lock_guard<std::mutex> lock(gate->mutex);
      if (gate->closed) return Reply::Text(503, "service closed");
      ++gate->inflight;
    }
    Reply reply = Handle(r);
    std::lock_guard<std::mutex> lock(gate->mutex);
    if (--gate->inflight == 0) gate->idle.notify_all();
    return reply;
  });
}

SignedService::~SignedService() {
  server_.RemoveRoute("POST", options_.mount + "*");
  std::unique_lock<std::mutex> lock(gate_->mutex);
  gate_->closed = true;
  gate_->idle.wait(lock, [this] { return gate_->inflight == 0; });
}

std::string SignedService::BaseUrl() const {
  std::string url = server_.BaseUrl() + options_.mount;
  if (url.back() == '/') url.pop_back();
  return url;
}

void SignedService::AddRoute(const std::string& route, ServiceHandler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  routes_[route] = std::move(handler);
}

void SignedService::SetFallback(ServiceHandler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  fallback_ = std::move(handler);
}

void SignedService::SetAfterCall(std::function<void(const ServiceCall&)> after) {
  std::lock_guard<std::mutex> lock(mutex_);
  after_ = std::move(after);
}

void SignedService::RemoveRoute(const std::string& route) {
  std::lock_guard<std::mutex> lock(mutex_);
  routes_.erase(route);
}

void SignedService::Script(const std::string& route, std::vector<ServiceReply> replies) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (replies.empty()) {
    scripts_.erase(route);
    return;
  }
  scripts_[route].assign(std::make_move_iterator(replies.begin()), std::make_move_iterator(replies.end()));
}

int SignedService::CallCount(const std::string& route) const {
  std::lock_guard<std::mutex> lock(mutex_);
  int n = 0;
  for (const ServiceCall& c : calls_) n += c.route == route ? 1 : 0;
  return n;
}

std::vector<ServiceCall> SignedService::Calls(const std::string& route) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<ServiceCall> out;
  for (const ServiceCall& c : calls_) {
    if (c.route == route) out.push_back(c);
  }
  return out;
}

std::vector<std::string> SignedService::CallRoutes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  for (const ServiceCall& c : calls_) out.push_back(c.route);
  return out;
}

int SignedService::RejectedCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return rejected_;
}

int SignedService::MalformedCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return malformed_;
}

std::string SignedService::EnvelopeText(const ServiceReply& reply) {
  if (reply.rawText) return *reply.rawText;
  std::string text = "[{\"code\":" + std::to_string(reply.code);
  if (reply.msg) text += ",\"msg\":" + JsonString(*reply.msg);
  if (reply.body) text += ",\"body\":" + *reply.body;
  return text + "}]";
}

std::string SignedService::Sign(const std::string& pid, const std::string& time, const std::string& body,
                                const std::string& key) {
  return Md5Hex(pid + time + body + key);
}

std::string SignedService::MakeRequest(const std::string& route, const std::string& paramsJson, long long time,
                                       const std::string& pid, const std::string& key) {
  const std::string inner = "[{\"r\":" + JsonString(route) + ",\"params\":" + paramsJson + "}]";
  const std::string body = secret::Base64Encode(inner);
  const std::string timeText = std::to_string(time);
  return "{\"body\":" + JsonString(body) + ",\"head\":{\"version\":\"1.0\",\"sign\":" +
         JsonString(Sign(pid, timeText, body, key)) + ",\"pid\":" + JsonString(pid) + ",\"time\":" + timeText + "}}";
}

Reply SignedService::Handle(const Request& request) {
  auto malformed = [this](const std::string& why) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++malformed_;
    return Reply::Json(400, EnvelopeText(ServiceReply::Error(400, why)));
  };

  Json doc = Parse(request.body);
  const cJSON* head = Member(doc.get(), "head");
  const cJSON* body = Member(doc.get(), "body");
  const cJSON* sign = Member(head, "sign");
  const cJSON* pid = Member(head, "pid");
  const cJSON* time = Member(head, "time");
  const cJSON* version = Member(head, "version");
  if (!cJSON_IsString(body) || !cJSON_IsString(sign) || !cJSON_IsString(pid) ||
      !(cJSON_IsNumber(time) || cJSON_IsString(time))) {
    return malformed("not a service request envelope");
  }

  ServiceCall call;
  call.http = request;
  call.pid = pid->valuestring;
  call.sign = sign->valuestring;
  call.time = cJSON_IsString(time) ? std::string(time->valuestring) : NumberText(time);
  call.version = cJSON_IsString(version) ? version->valuestring : "";
  const std::string bodyText = body->valuestring;

  if (call.pid != options_.pid || call.sign != Sign(call.pid, call.time, bodyText, options_.key)) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++rejected_;
    return Reply::Json(options_.rejectStatus,
                       EnvelopeText(ServiceReply::Error(options_.rejectCode, "invalid sign")));
  }

  if (!secret::Base64Decode(bodyText, &call.innerText)) return malformed("body is not base64");
  Json inner = Parse(call.innerText);
  const cJSON* first = cJSON_IsArray(inner.get()) ? cJSON_GetArrayItem(inner.get(), 0) : nullptr;
  const cJSON* route = Member(first, "r");
  const cJSON* params = Member(first, "params");
  if (!cJSON_IsString(route) || !cJSON_IsObject(params)) return malformed("body is not [{\"r\",\"params\"}]");
  call.route = route->valuestring;
  call.paramsJson = Print(params);

  ServiceReply reply;
  ServiceHandler handler;
  bool scripted = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(call);
    auto s = scripts_.find(call.route);
    if (s != scripts_.end() && !s->second.empty()) {
      reply = s->second.front();
      if (s->second.size() > 1) s->second.pop_front();
      scripted = true;
    } else if (auto h = routes_.find(call.route); h != routes_.end()) {
      handler = h->second;
    } else {
      handler = fallback_;
    }
  }
  if (!scripted) {
    if (handler) {
      reply = handler(call);
    } else {
      reply = ServiceReply::Error(404, "unknown route " + call.route);
      reply.httpStatus = 404;
    }
  }
  std::function<void(const ServiceCall&)> after;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    after = after_;
  }
  if (after) after(call);
  Reply out = Reply::Json(reply.httpStatus, EnvelopeText(reply));
  out.delayMs = reply.delayMs;
  return out;
}

}  // namespace fake
