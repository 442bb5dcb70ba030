#include "client/core/md5.h"

#include <cstdio>
#include <cstring>

#include "platform/win/file.h"

namespace {

constexpr std::uint32_t kInit[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

inline std::uint32_t rotl(std::uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

}  // namespace

Md5Digest::Md5Digest() { reset(); }

Md5Digest::Md5Digest(const std::string& text) {
  reset();
  update(text);
}

void Md5Digest::reset() {
  std::memcpy(state_, kInit, sizeof(state_));
  bitCount_ = 0;
  std::memset(buffer_, 0, sizeof(buffer_));
  digest_.fill(0);
  finished_ = false;
}

void Md5Digest::transform(const std::uint8_t block[64]) {
  std::uint32_t m[16];
  for (int i = 0; i < 16; ++i) {
    m[i] = static_cast<std::uint32_t>(block[i * 4]) | (static_cast<std::uint32_t>(block[i * 4 + 1]) << 8) |
           (static_cast<std::uint32_t>(block[i * 4 + 2]) << 16) | (static_cast<std::uint32_t>(block[i * 4 + 3]) << 24);
  }
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  for (int i = 0; i < 64; ++i) {
    std::uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    std::uint32_t tmp = d;
    d = c;
    c = b;
    b = b + rotl(a + f + kSine[i] + m[g], kShift[i]);
    a = tmp;
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

void Md5Digest::update(const void* bytes, std::size_t length) {
  finished_ = false;
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  std::size_t used = static_cast<std::size_t>((bitCount_ / 8) % 64);
  bitCount_ += static_cast<std::uint64_t>(length) * 8;
  while (length > 0) {
    std::size_t take = 64 - used;
    if (take > length) take = length;
    std::memcpy(buffer_ + used, p, take);
    used += take;
    p += take;
    length -= take;
    if (used == 64) {
      transform(buffer_);
      used = 0;
    }
  }
}

void Md5Digest::update(const std::string& text) { update(text.data(), text.size()); }

const std::array<std::uint8_t, 16>& Md5Digest::digest() {
  if (finished_) return digest_;
  // Finalise on a copy so that the running state stays usable.
  std::uint32_t savedState[4];
  std::memcpy(savedState, state_, sizeof(state_));
  std::uint64_t savedCount = bitCount_;
  std::uint8_t savedBuffer[64];
  std::memcpy(savedBuffer, buffer_, sizeof(buffer_));

  std::uint64_t bits = bitCount_;
  std::uint8_t pad[72] = {0x80};
  std::size_t used = static_cast<std::size_t>((bits / 8) % 64);
  std::size_t padLen = used < 56 ? 56 - used : 120 - used;
  update(pad, padLen);
  std::uint8_t lenBytes[8];
  for (int i = 0; i < 8; ++i) lenBytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  update(lenBytes, 8);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) digest_[i * 4 + j] = static_cast<std::uint8_t>(state_[i] >> (8 * j));
  }

  std::memcpy(state_, savedState, sizeof(state_));
  bitCount_ = savedCount;
  std::memcpy(buffer_, savedBuffer, sizeof(buffer_));
  finished_ = true;
  return digest_;
}

std::string Md5Digest::toString() {
  const auto& d = digest();
  return bytesToHex(d.data(), d.size());
}

std::string Md5Digest::bytesToHex(const std::uint8_t* bytes, std::size_t length) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (std::size_t i = 0; i < length; ++i) {
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 0xF]);
  }
  return out;
}

std::string Cmd5Util::MD5(const char* data, bool shortForm, std::size_t length) {
  if (data == nullptr) data = "";
  if (length == 0) length = std::strlen(data);
  Md5Digest md5;
  md5.update(data, length);
  const auto& d = md5.digest();
  std::string hex = ToHex(d.data(), d.size());
  return shortForm ? hex.substr(8, 16) : hex;
}

std::array<std::uint8_t, 16> Cmd5Util::MD5Raw(const char* data) {
  Md5Digest md5;
  if (data != nullptr) md5.update(data, std::strlen(data));
  return md5.digest();
}

std::string Cmd5Util::ToHex(const std::uint8_t* bytes, std::size_t count) {
  std::string out;
  out.reserve(count * 2);
  char two[3];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(two, sizeof(two), "%02X", bytes[i]);
    out += two;
  }
  return out;
}

void CFileHash::FileMD5(const std::string& path, std::string& out) {
  out.clear();
  std::string content;
  if (!win::IsRegularFile(win::ResolvePath(path))) return;
  if (!win::ReadFileBytes(win::ResolvePath(path), &content)) return;
  Md5Digest md5;
  md5.update(content);
  out = md5.toString();
}

std::string CFileHash::FileMD5(const std::string& path) {
  std::string out;
  FileMD5(path, out);
  return out;
}
