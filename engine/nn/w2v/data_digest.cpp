/*
 * Runs bytes added in pieces through one XXH3 state; hex reads the result without ending the
 * stream, so more may be added afterwards.
 */
#include "engine/nn/w2v/data_digest.h"

#include <cstdio>

#include <xxhash.h>

namespace w2v {

struct data_digest::state {
  XXH3_state_t* s = nullptr;
  ~state() { XXH3_freeState(s); }
};

data_digest::data_digest() : state_(new state) {
  state_->s = XXH3_createState();
  if (state_->s) XXH3_128bits_reset(state_->s);
}

data_digest::~data_digest() = default;

void data_digest::add(const void* bytes, std::size_t n) {
  if (state_->s && n) XXH3_128bits_update(state_->s, bytes, n);
}

std::string data_digest::hex() const {
  if (!state_->s) return std::string(k_hex_size, '-');  // fits no recorded digest
  const XXH128_hash_t h = XXH3_128bits_digest(state_->s);
  char text[k_hex_size + 1];
  // The high half goes first and each half is padded with zeros to 16 digits, so the text is 32
  // long.
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(h.high64),
                static_cast<unsigned long long>(h.low64));
  return text;
}

}  // namespace w2v
