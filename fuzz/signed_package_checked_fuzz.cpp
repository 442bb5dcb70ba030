// Signed packages past their signature: the input is a package's payload (and the update id it
// states), signed here with a fixed test key in either trailer form, then left as it is or
// changed by one edit the input chooses (a byte changed, the end cut, bytes appended). The check
// must accept exactly the package as signed, giving back its payload's length and stated id, and
// refuse every change and every other key.
#include <openssl/evp.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_util.h"
#include "platform/crypt/protect.h"
#include "platform/crypt/signature.h"

namespace {

// An Ed25519 key made from a fixed seed, so that every run signs alike.
class TestKey {
 public:
  explicit TestKey(unsigned char seedByte) {
    unsigned char seed[32];
    std::memset(seed, seedByte, sizeof seed);
    key_ = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed, sizeof seed);
    unsigned char raw[32];
    std::size_t size = sizeof raw;
    if (!key_ || EVP_PKEY_get_raw_public_key(key_, raw, &size) != 1) __builtin_trap();
    public_ = secret::Base64Encode(std::string(reinterpret_cast<char*>(raw), size));
    id_ = secret::TrailerKeyId(public_);
  }
  const std::string& PublicKey() const { return public_; }
  std::string Sign(const std::string& data) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned char sig[64];
    std::size_t size = sizeof sig;
    if (!ctx || EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_) != 1 ||
        EVP_DigestSign(ctx, sig, &size, reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1)
      __builtin_trap();
    EVP_MD_CTX_free(ctx);
    return std::string(reinterpret_cast<char*>(sig), size);
  }
  // Both trailer forms, as the packaging tool writes them.
  std::string Package(const std::string& payload) const { return payload + Sign(payload) + id_ + secret::kTrailerMagic; }
  std::string UpdatePackage(const std::string& payload, std::uint32_t id) const {
    std::string part = payload;
    for (int i = 0; i < 4; ++i) part.push_back(static_cast<char>((id >> (8 * i)) & 0xFF));
    return part + Sign(part + secret::kUpdateTrailerMagic) + id_ + secret::kUpdateTrailerMagic;
  }

 private:
  EVP_PKEY* key_ = nullptr;
  std::string public_, id_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const TestKey key(0x5a);
  static const TestKey other(0xa5);
  vekfuzz::Input in(data, size);
  const std::uint8_t choice = in.byte();
  const bool update = choice & 1;
  const int edit = (choice >> 1) & 3;  // none, change a byte, cut the end, append
  const std::size_t at = static_cast<std::size_t>(in.byte()) << 8 | in.byte();
  const std::uint8_t mask = in.byte() | 1;
  std::uint32_t id = 0;
  for (int i = 0; i < 4; ++i) id |= static_cast<std::uint32_t>(in.byte()) << (8 * i);
  const std::string payload = in.rest();

  const std::string signedBytes = update ? key.UpdatePackage(payload, id) : key.Package(payload);
  std::string bytes = signedBytes;
  if (edit == 1) {
    bytes[at % bytes.size()] = static_cast<char>(bytes[at % bytes.size()] ^ mask);
  } else if (edit == 2) {
    bytes.resize(bytes.size() - 1 - at % bytes.size());
  } else if (edit == 3) {
    bytes.append(1 + at % 96, static_cast<char>(mask));
  }

  std::uint64_t length = 0;
  std::uint32_t stated = 0xFFFFFFFFu;
  std::string error;
  const bool accepted = secret::VerifyTrailerBytes(bytes, key.PublicKey(), &length, &error, &stated);
  if (accepted != (bytes == signedBytes)) __builtin_trap();
  if (accepted) {
    if (length != payload.size()) __builtin_trap();
    if (stated != (update ? id : 0)) __builtin_trap();
  } else if (error.empty()) {
    __builtin_trap();  // a refusal says why
  }
  if (secret::VerifyTrailerBytes(bytes, other.PublicKey(), &length, &error, &stated)) __builtin_trap();
  return 0;
}
