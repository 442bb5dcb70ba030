#include "tools/fakeservice/http_server.h"

#include <httplib.h>
#include <openssl/pem.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>

#include "tools/fakeservice/tls_cert.h"

namespace fake {

namespace {
bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}
}  // namespace

// ---- Request / Reply --------------------------------------------------------------------------

std::string Request::Header(const std::string& name) const {
  for (const auto& [k, v] : headers) {
    if (SameName(k, name)) return v;
  }
  return {};
}

bool Request::HasHeader(const std::string& name) const {
  return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return SameName(h.first, name); });
}

std::string Request::Query(const std::string& name) const {
  for (const auto& [k, v] : query) {
    if (k == name) return v;
  }
  return {};
}

const FormField* Request::Field(const std::string& name) const {
  for (const FormField& f : form) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

Reply Reply::Text(int status, std::string body) {
  Reply r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

Reply Reply::Json(int status, std::string body) {
  Reply r;
  r.status = status;
  r.body = std::move(body);
  r.contentType = "application/json; charset=utf-8";
  return r;
}

// ---- server -----------------------------------------------------------------------------------

struct HttpServer::Impl {
  std::unique_ptr<httplib::Server> server;
  httplib::Server& svr;

  Impl(HttpServer* owner, std::unique_ptr<httplib::Server> s) : server(std::move(s)), svr(*server) {
    // Short keep-alive so that Stop does not wait long for idle client connections.
    svr.set_keep_alive_timeout(1);
    auto plain = [owner](const httplib::Request& req, httplib::Response& res) { Serve(owner, req, res, nullptr); };
    auto reading = [owner](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
      Serve(owner, req, res, &reader);
    };
    svr.Get(".*", plain);
    svr.Options(".*", plain);
    svr.Post(".*", reading);
    svr.Put(".*", reading);
    svr.Patch(".*", reading);
    svr.Delete(".*", reading);
  }

  static void Serve(HttpServer* owner, const httplib::Request& req, httplib::Response& res,
                    const httplib::ContentReader* reader) {
    // Range requests are answered by the routes themselves (FileHost); the server library would
    // otherwise cut every body it sends, whatever the route answered.
    const_cast<httplib::Request&>(req).ranges.clear();
    Request r;
    r.method = req.method;
    r.path = req.path;
    for (const auto& [k, v] : req.params) r.query.emplace_back(k, v);
    for (const auto& [k, v] : req.headers) r.headers.emplace_back(k, v);
    if (reader && req.is_multipart_form_data()) {
      (*reader)(
          [&](const httplib::MultipartFormData& part) {
            r.form.push_back(FormField{part.name, part.filename, part.content_type, {}});
            return true;
          },
          [&](const char* data, size_t length) {
            if (!r.form.empty()) r.form.back().content.append(data, length);
            return true;
          });
    } else if (reader) {
      (*reader)([&](const char* data, size_t length) {
        r.body.append(data, length);
        return true;
      });
    } else {
      r.body = req.body;
    }
    owner->Record(r);

    Reply reply;
    try {
      reply = owner->Dispatch(r);
    } catch (const std::exception& e) {
      reply = Reply::Text(500, std::string("handler failed: ") + e.what());
    } catch (...) {
      reply = Reply::Text(500, "handler failed");
    }
    owner->Observe(r, reply);
    if (reply.delayMs > 0 && !owner->Pause(reply.delayMs)) {
      res.status = 503;
      return;
    }
    res.status = reply.status;
    for (const auto& [k, v] : reply.headers) res.set_header(k.c_str(), v);
    if (reply.chunked) {
      auto body = std::make_shared<std::string>(std::move(reply.body));
      res.set_chunked_content_provider(reply.contentType.c_str(), [body](size_t offset, httplib::DataSink& sink) {
        if (offset >= body->size()) {
          sink.done();
          return true;
        }
        sink.write(body->data() + offset, std::min<size_t>(4096, body->size() - offset));
        return true;
      });
      return;
    }
    if (reply.bytesPerSecond <= 0 && reply.breakAfter < 0) {
      res.set_content(reply.body, reply.contentType.c_str());
      return;
    }
    auto body = std::make_shared<std::string>(std::move(reply.body));
    const long long rate = reply.bytesPerSecond;
    const long long cut = reply.breakAfter;
    res.set_content_provider(
        body->size(), reply.contentType.c_str(),
        [owner, body, rate, cut](size_t offset, size_t length, httplib::DataSink& sink) {
          if (cut >= 0 && static_cast<long long>(offset) >= cut) return false;  // cut the connection
          size_t n = length;
          if (cut >= 0) n = std::min(n, static_cast<size_t>(cut - static_cast<long long>(offset)));
          if (rate > 0) {
            n = std::min(n, static_cast<size_t>(std::max<long long>(1, rate / 20)));
            if (!owner->Pause(static_cast<int>(static_cast<long long>(n) * 1000 / rate))) return false;
          }
          sink.write(body->data() + offset, n);
          return true;
        });
  }
};

HttpServer::HttpServer() = default;

HttpServer::~HttpServer() {
  Stop();
  if (!certFile_.empty()) ::unlink(certFile_.c_str());
}

void HttpServer::UseTls(std::vector<std::string> names) {
  tls_ = true;
  tlsNames_ = std::move(names);
}

namespace {

std::unique_ptr<httplib::Server> MakeTlsServer(const std::string& certPem, const std::string& keyPem) {
  BIO* certBio = BIO_new_mem_buf(certPem.data(), static_cast<int>(certPem.size()));
  BIO* keyBio = BIO_new_mem_buf(keyPem.data(), static_cast<int>(keyPem.size()));
  X509* cert = certBio ? PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr) : nullptr;
  EVP_PKEY* key = keyBio ? PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr) : nullptr;
  std::unique_ptr<httplib::Server> server;
  if (cert && key) server = std::make_unique<httplib::SSLServer>(cert, key);  // takes its own references
  X509_free(cert);
  EVP_PKEY_free(key);
  BIO_free(certBio);
  BIO_free(keyBio);
  return server;
}

bool WriteTempFile(const std::string& text, std::string* path) {
  const char* tmp = std::getenv("TMPDIR");
  std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/vek-fake-cert-XXXXXX";
  int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  if (!ok) {
    ::unlink(name.c_str());
    return false;
  }
  *path = name;
  return true;
}

}  // namespace

bool HttpServer::Start(std::string* error) {
  if (running_.load()) return true;
  stopping_.store(false);
  std::unique_ptr<httplib::Server> server;
  if (tls_) {
    std::string why;
    if (certPem_.empty() && (!MakeSelfSignedCertificate(tlsNames_, &certPem_, &keyPem_, &why) ||
                             !WriteTempFile(certPem_, &certFile_))) {
      certPem_.clear();
      if (error) *error = why.empty() ? "cannot write the certificate file" : why;
      return false;
    }
    server = MakeTlsServer(certPem_, keyPem_);
    if (!server || !server->is_valid()) {
      if (error) *error = "cannot set up TLS";
      return false;
    }
  } else {
    server = std::make_unique<httplib::Server>();
  }
  impl_ = std::make_unique<Impl>(this, std::move(server));
  int port = impl_->svr.bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    if (error) *error = "cannot bind a loopback port";
    impl_.reset();
    return false;
  }
  port_.store(port);
  thread_ = std::thread([this] { impl_->svr.listen_after_bind(); });
  // Connections queue from the bind on; wait for the accept loop so that Stop can end it.
  for (int i = 0; i < 2500 && !impl_->svr.is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (!impl_->svr.is_running()) {
    if (error) *error = "the server thread did not start";
    Stop();
    return false;
  }
  running_.store(true);
  return true;
}

void HttpServer::Stop() {
  if (!impl_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_.store(true);
  }
  stopCv_.notify_all();
  impl_->svr.stop();
  if (thread_.joinable()) thread_.join();
  impl_.reset();
  running_.store(false);
  port_.store(0);
}

std::string HttpServer::BaseUrl() const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(Port());
}

std::string HttpServer::Url(const std::string& path) const {
  return BaseUrl() + (path.empty() || path[0] != '/' ? "/" : "") + path;
}

void HttpServer::AddRoute(const std::string& method, const std::string& path, Handler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  routes_[{method, path}] = std::move(handler);
}

void HttpServer::RemoveRoute(const std::string& method, const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  routes_.erase({method, path});
}

void HttpServer::Script(const std::string& method, const std::string& path, std::vector<Reply> replies) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (replies.empty()) {
    scripts_.erase({method, path});
    return;
  }
  Script_& s = scripts_[{method, path}];
  s.replies.assign(std::make_move_iterator(replies.begin()), std::make_move_iterator(replies.end()));
}

int HttpServer::CallCount(const std::string& method, const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = counts_.find({method, path});
  return it == counts_.end() ? 0 : it->second;
}

std::vector<Request> HttpServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return records_;
}

std::vector<Request> HttpServer::Requests(const std::string& method, const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Request> out;
  for (const Request& r : records_) {
    if (r.method == method && r.path == path) out.push_back(r);
  }
  return out;
}

void HttpServer::ClearRecords() {
  std::lock_guard<std::mutex> lock(mutex_);
  records_.clear();
  counts_.clear();
}

bool HttpServer::Pause(int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (ms <= 0) return !stopping_.load();
  return !stopCv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
}

void HttpServer::Record(const Request& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  records_.push_back(request);
  ++counts_[{request.method, request.path}];
}

void HttpServer::SetObserver(std::function<void(const Request&, const Reply&)> observer) {
  std::lock_guard<std::mutex> lock(mutex_);
  observer_ = std::move(observer);
}

void HttpServer::Observe(const Request& request, const Reply& reply) {
  std::function<void(const Request&, const Reply&)> observer;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    observer = observer_;
  }
  if (observer) observer(request, reply);
}

void HttpServer::Override(const std::string& pathPattern, Reply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  overrides_[pathPattern] = std::move(reply);
}

void HttpServer::ClearOverride(const std::string& pathPattern) {
  std::lock_guard<std::mutex> lock(mutex_);
  overrides_.erase(pathPattern);
}

void HttpServer::ClearOverrides() {
  std::lock_guard<std::mutex> lock(mutex_);
  overrides_.clear();
}

Reply HttpServer::Dispatch(const Request& request) {
  const std::string method = request.method == "HEAD" ? "GET" : request.method;
  Handler handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const Reply* override = nullptr;
    size_t longest = 0;
    for (const auto& [pattern, reply] : overrides_) {
      const bool prefix = !pattern.empty() && pattern.back() == '*';
      const size_t n = prefix ? pattern.size() - 1 : pattern.size();
      const bool match = prefix ? request.path.compare(0, n, pattern, 0, n) == 0 : request.path == pattern;
      if (match && (override == nullptr || n > longest)) {
        override = &reply;
        longest = n;
      }
    }
    if (override != nullptr) return *override;
    auto s = scripts_.find({method, request.path});
    if (s != scripts_.end() && !s->second.replies.empty()) {
      Reply r = s->second.replies.front();
      if (s->second.replies.size() > 1) s->second.replies.pop_front();
      return r;
    }
    auto exact = routes_.find({method, request.path});
    if (exact != routes_.end()) {
      handler = exact->second;
    } else {
      size_t best = 0;
      for (const auto& [key, h] : routes_) {
        const std::string& p = key.second;
        if (key.first != method || p.empty() || p.back() != '*') continue;
        const size_t n = p.size() - 1;
        if (request.path.compare(0, n, p, 0, n) == 0 && (!handler || n > best)) {
          handler = h;
          best = n;
        }
      }
    }
  }
  if (handler) return handler(request);
  return Reply::Text(404, "no route for " + method + " " + request.path);
}

}  // namespace fake
