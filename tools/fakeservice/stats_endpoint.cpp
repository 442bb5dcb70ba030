#include "tools/fakeservice/stats_endpoint.h"

#include <zlib.h>

namespace fake {

StatsEndpoint::StatsEndpoint(unsigned char mask) : mask_(mask), own_(std::make_unique<HttpServer>()), server_(own_.get()) {
  server_->AddRoute("POST", "/scs", [this](const Request& r) { return Answer(r); });
}

StatsEndpoint::StatsEndpoint(HttpServer& host, unsigned char mask) : mask_(mask), server_(&host) {
  server_->AddRoute("POST", "/scs", [this](const Request& r) { return Answer(r); });
}

void StatsEndpoint::ScriptStatus(std::vector<int> statuses) {
  std::lock_guard<std::mutex> g(lock_);
  statuses_ = std::move(statuses);
}

void StatsEndpoint::SetDelayMs(int ms) {
  std::lock_guard<std::mutex> g(lock_);
  delayMs_ = ms;
}

void StatsEndpoint::SetCutOff(bool cut) {
  std::lock_guard<std::mutex> g(lock_);
  cut_ = cut;
}

std::vector<StatsEndpoint::Post> StatsEndpoint::Posts() const {
  std::lock_guard<std::mutex> g(lock_);
  return posts_;
}

std::vector<std::string> StatsEndpoint::Accepted() const {
  std::lock_guard<std::mutex> g(lock_);
  std::vector<std::string> out;
  for (const Post& p : posts_)
    if (p.status >= 200 && p.status < 300) out.push_back(p.document);
  return out;
}

void StatsEndpoint::Clear() {
  std::lock_guard<std::mutex> g(lock_);
  posts_.clear();
}

std::string StatsEndpoint::Gzip(const std::string& text) {
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, static_cast<uLong>(text.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

std::string StatsEndpoint::Gunzip(const std::string& data) {
  z_stream z{};
  if (inflateInit2(&z, 31) != Z_OK) return {};
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  std::string out;
  char buffer[16384];
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
    if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  inflateEnd(&z);
  return rc == Z_STREAM_END ? out : std::string();
}

Reply StatsEndpoint::Answer(const Request& request) {
  std::string body = request.body;
  for (char& c : body) c = static_cast<char>(static_cast<unsigned char>(c) ^ mask_);
  Post post{Gunzip(body), request.Query("size"), 200};
  Reply reply;
  {
    std::lock_guard<std::mutex> g(lock_);
    if (!statuses_.empty()) {
      post.status = statuses_.front();
      if (statuses_.size() > 1) statuses_.erase(statuses_.begin());
    }
    reply.delayMs = delayMs_;
    if (cut_) {
      post.status = 0;
      reply.breakAfter = 0;
    }
    posts_.push_back(post);
  }
  std::string answer = Gzip("{\"code\":0}");
  for (char& c : answer) c = static_cast<char>(static_cast<unsigned char>(c) ^ mask_);
  reply.status = post.status == 0 ? 200 : post.status;
  reply.body = answer;
  reply.contentType = "application/x-gzip";
  return reply;
}

}  // namespace fake
