/*
 * Feeds bytes to an OpenSSL digest context and turns the result into hex text. A context that
 * could not be set up stays null: add() then does nothing and hex() returns a text that
 * is_sha256_hex() rejects.
 */
#include "engine/nn/w2v/sha256_stream.h"

#include <openssl/evp.h>

namespace w2v {

struct sha256_stream::state {
  EVP_MD_CTX* ctx = nullptr;
  ~state() { EVP_MD_CTX_free(ctx); }
};

sha256_stream::sha256_stream() : state_(new state) {
  state_->ctx = EVP_MD_CTX_new();
  if (state_->ctx && EVP_DigestInit_ex(state_->ctx, EVP_sha256(), nullptr) != 1) {
    EVP_MD_CTX_free(state_->ctx);
    state_->ctx = nullptr;
  }
}

// Defined here because destroying the unique_ptr needs the complete state type.
sha256_stream::~sha256_stream() = default;

void sha256_stream::add(const void* bytes, std::size_t n) {
  if (state_->ctx && n) EVP_DigestUpdate(state_->ctx, bytes, n);
}

std::string sha256_stream::hex() {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  // A digest that could not be computed matches no blob name: the weights are then refused.
  if (!state_->ctx || EVP_DigestFinal_ex(state_->ctx, md, &n) != 1 || n != 32) return "(no digest)";
  static const char digits[] = "0123456789abcdef";
  std::string out(64, '0');
  for (unsigned i = 0; i < 32; ++i) {
    // High half first: byte 0x3f becomes "3f".
    out[2 * i] = digits[md[i] >> 4];
    out[2 * i + 1] = digits[md[i] & 15];
  }
  return out;
}

bool is_sha256_hex(const std::string& text) {
  if (text.size() != 64) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace w2v
