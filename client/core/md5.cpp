#include "client/core/md5.h"

#include <cstdio>
#include <cstring>

#include "platform/win/file.h"

Md5Digest::Md5Digest() { reset(); }

Md5Digest::Md5Digest(const std::string& text) {
  reset();
  update(text);
}

void Md5Digest::reset() {
  MD5Init(&ctx_);
  digest_.fill(0);
  finished_ = false;
}

void Md5Digest::update(const void* bytes, std::size_t length) {
  finished_ = false;
  const auto* p = static_cast<const unsigned char*>(bytes);
  while (length > 0) {
    unsigned int take = length > 0x40000000u ? 0x40000000u : static_cast<unsigned int>(length);
    MD5Update(&ctx_, p, take);
    p += take;
    length -= take;
  }
}

void Md5Digest::update(const std::string& text) { update(text.data(), text.size()); }

const std::array<std::uint8_t, 16>& Md5Digest::digest() {
  if (finished_) return digest_;
  // Finalise a copy so that the running state stays usable.
  MD5_CTX copy = ctx_;
  MD5Final(&copy);
  std::memcpy(digest_.data(), copy.digest, 16);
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
