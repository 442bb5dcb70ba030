#pragma once
// MD5 digests (RFC 1321) in the three forms the client needs: lower-case hex of a text
// (request signs, cached image names), upper-case hex or its middle 16 digits (serials,
// device id, file names, package passwords), and lower-case hex of a whole file.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win/md5.h"

class Md5Digest {
 public:
  Md5Digest();
  explicit Md5Digest(const std::string& text);

  void reset();
  void update(const void* bytes, std::size_t length);
  void update(const std::string& text);
  // The 16 digest bytes. Finalising works on a copy of the running state, so more input may
  // follow and a second call returns the same bytes.
  const std::array<std::uint8_t, 16>& digest();
  std::string toString();  // 32 lower-case hex digits

  static std::string bytesToHex(const std::uint8_t* bytes, std::size_t length);

 private:
  MD5_CTX ctx_;
  std::array<std::uint8_t, 16> digest_{};
  bool finished_ = false;
};

class Cmd5Util {
 public:
  virtual ~Cmd5Util() = default;
  // 32 upper-case hex digits of the data (length 0: up to the terminating zero); with
  // shortForm the 9th to 24th digits.
  static std::string MD5(const char* data, bool shortForm = false, std::size_t length = 0);
  static std::array<std::uint8_t, 16> MD5Raw(const char* data);
  static std::string ToHex(const std::uint8_t* bytes, std::size_t count);  // "%02X" each
};

class CFileHash {
 public:
  // Lower-case hex digest of the whole file; empty when the file cannot be read.
  static void FileMD5(const std::string& path, std::string& out);
  static std::string FileMD5(const std::string& path);
};
