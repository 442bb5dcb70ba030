#pragma once
// SHA-256 over bytes handed in pieces (OpenSSL's), for the check of a weights file against the
// digest the model hub names its blobs by.
#include <cstddef>
#include <memory>
#include <string>

namespace w2v {

class sha256_stream {
 public:
  sha256_stream();
  ~sha256_stream();
  sha256_stream(const sha256_stream&) = delete;
  sha256_stream& operator=(const sha256_stream&) = delete;

  void add(const void* bytes, std::size_t n);
  // The digest of everything added, 64 small hex digits (the stream is done after it).
  std::string hex();

 private:
  struct state;
  std::unique_ptr<state> state_;
};

// Whether text is a SHA-256 in 64 small hex digits (the name of a blob in the hub's cache).
bool is_sha256_hex(const std::string& text);

}  // namespace w2v
