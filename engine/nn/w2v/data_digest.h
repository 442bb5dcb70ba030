#pragma once
// The digest a staged copy of the weights carries of its data region (XXH3's 128-bit hash,
// libxxhash): fast enough to check every byte of a 378 MB copy at each start as it is read, so a
// copy damaged on disk (zeroed, a flipped bit, a block overwritten) is never used.
#include <cstddef>
#include <memory>
#include <string>

namespace w2v {

class data_digest {
 public:
  // The digest's text: 32 small hex digits.
  static constexpr std::size_t k_hex_size = 32;

  data_digest();
  ~data_digest();
  data_digest(const data_digest&) = delete;
  data_digest& operator=(const data_digest&) = delete;

  void add(const void* bytes, std::size_t n);
  std::string hex() const;

 private:
  struct state;
  std::unique_ptr<state> state_;
};

}  // namespace w2v
