#include "updater/infra/digests.h"

#include <cstdio>
#include <vector>

#include "platform/crypt/protect.h"
#include "platform/win/file.h"
#include "platform/win/md5.h"

namespace vekupdate {

namespace {

std::string Hex(const unsigned char* digest) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out(32, '0');
  for (int i = 0; i < 16; ++i) {
    out[2 * i] = kDigits[digest[i] >> 4];
    out[2 * i + 1] = kDigits[digest[i] & 15];
  }
  return out;
}

}  // namespace

std::string Md5String(const std::string& text) {
  MD5_CTX ctx;
  MD5Init(&ctx);
  MD5Update(&ctx, reinterpret_cast<const unsigned char*>(text.data()), static_cast<unsigned>(text.size()));
  MD5Final(&ctx);
  return Hex(ctx.digest);
}

bool FileMd5(const std::string& path, std::string* digest) {
  std::FILE* f = std::fopen(win::ResolvePath(path).c_str(), "rb");
  if (f == nullptr) return false;
  MD5_CTX ctx;
  MD5Init(&ctx);
  std::vector<unsigned char> buffer(64 * 1024);
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) MD5Update(&ctx, buffer.data(), static_cast<unsigned>(n));
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return false;
  MD5Final(&ctx);
  if (digest != nullptr) *digest = Hex(ctx.digest);
  return true;
}

bool VerifyFileMd5(const std::string& expected, const std::string& path) {
  std::string actual;
  return FileMd5(path, &actual) && actual == expected;
}

std::string Base64Encode(const std::string& bytes) { return secret::Base64Encode(bytes); }

}  // namespace vekupdate
