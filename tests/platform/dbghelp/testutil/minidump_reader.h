#pragma once
// Test-only reader of the minidumps that MiniDumpWriteDump writes: the streams, the exception,
// the thread with its stack, and the module names.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/dbghelp/minidump.h"

namespace minidump_test {

class Dump {
 public:
  explicit Dump(std::string bytes) : bytes_(std::move(bytes)) {
    if (bytes_.size() < 32 || u32(0) != MD_SIGNATURE) return;
    const std::uint32_t count = u32(8), at = u32(12);
    if (at + 12ull * count > bytes_.size()) return;
    for (std::uint32_t i = 0; i < count; ++i) streams_[u32(at + 12 * i)] = {u32(at + 12 * i + 8), u32(at + 12 * i + 4)};
    valid_ = true;
  }
  bool valid() const { return valid_; }
  bool has(std::uint32_t type) const { return streams_.count(type) != 0; }
  std::uint32_t stream_count() const { return static_cast<std::uint32_t>(streams_.size()); }

  // Exception stream: the signal, its code and the fault address.
  std::uint32_t signal() const { return has(MD_EXCEPTION_STREAM) ? u32(at(MD_EXCEPTION_STREAM) + 8) : 0; }
  std::uint64_t fault_address() const { return has(MD_EXCEPTION_STREAM) ? u64(at(MD_EXCEPTION_STREAM) + 24) : 0; }
  // The dumped thread.
  std::uint32_t thread_id() const { return has(MD_THREAD_LIST_STREAM) ? u32(at(MD_THREAD_LIST_STREAM) + 4) : 0; }
  std::uint32_t stack_size() const { return has(MD_THREAD_LIST_STREAM) ? u32(at(MD_THREAD_LIST_STREAM) + 4 + 32) : 0; }
  // The instruction pointer and the stack pointer of the thread's context.
  std::uint64_t rip() const { return u64(context() + 248); }
  std::uint64_t rsp() const { return u64(context() + 120 + 4 * 8); }
  std::uint32_t processors() const { return has(MD_SYSTEM_INFO_STREAM) ? bytes_[at(MD_SYSTEM_INFO_STREAM) + 6] : 0; }
  std::vector<std::string> modules() const {
    std::vector<std::string> names;
    if (!has(MD_MODULE_LIST_STREAM)) return names;
    const std::uint32_t base = at(MD_MODULE_LIST_STREAM), n = u32(base);
    for (std::uint32_t i = 0; i < n; ++i) names.push_back(string_at(u32(base + 4 + 108 * i + 20)));
    return names;
  }

 private:
  std::uint32_t at(std::uint32_t type) const { return streams_.at(type).first; }
  std::uint32_t context() const { return has(MD_THREAD_LIST_STREAM) ? u32(at(MD_THREAD_LIST_STREAM) + 4 + 44) : 0; }
  std::uint32_t u32(std::size_t off) const {
    std::uint32_t v = 0;
    if (off + 4 <= bytes_.size()) std::memcpy(&v, bytes_.data() + off, 4);
    return v;
  }
  std::uint64_t u64(std::size_t off) const {
    std::uint64_t v = 0;
    if (off + 8 <= bytes_.size()) std::memcpy(&v, bytes_.data() + off, 8);
    return v;
  }
  // A MINIDUMP_STRING as text (characters above 0x7F as '?').
  std::string string_at(std::uint32_t rva) const {
    std::string out;
    const std::uint32_t length = u32(rva);
    for (std::uint32_t i = 0; i + 1 < length && rva + 4 + i + 1 < bytes_.size(); i += 2) {
      const unsigned v = static_cast<unsigned char>(bytes_[rva + 4 + i]) |
                         (static_cast<unsigned>(static_cast<unsigned char>(bytes_[rva + 5 + i])) << 8);
      out.push_back(v < 0x80 ? static_cast<char>(v) : '?');
    }
    return out;
  }

  std::string bytes_;
  bool valid_ = false;
  std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> streams_;  // type -> rva, size
};

}  // namespace minidump_test
