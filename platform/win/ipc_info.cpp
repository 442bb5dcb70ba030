/*
 * Turns a window's publication record into six lines of text and back. InfoText writes class and
 * title through Hex, so a newline inside a title cannot add a line. ParseInfoText splits at
 * newlines, checks the line count and the first line, then reads the numbers and decodes both
 * strings with Unhex.
 */
#include "platform/win/ipc_info.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace win::detail::ipc {

std::string Hex(const std::string& s) {
  static const char* digits = "0123456789abcdef";
  std::string r;
  r.reserve(s.size() * 2);
  for (unsigned char c : s) {
    r.push_back(digits[c >> 4]);
    r.push_back(digits[c & 15]);
  }
  return r;
}

namespace {

bool Unhex(const std::string& s, std::string* out) {
  if (s.size() % 2) return false;
  // Only the lower-case digits Hex writes count: "4a" gives 4 * 16 + 10 = 74, while "4A" fails the
  // whole string.
  auto val = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  out->clear();
  for (std::size_t i = 0; i < s.size(); i += 2) {
    int hi = val(s[i]), lo = val(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<char>(hi * 16 + lo));
  }
  return true;
}
}  // namespace

std::string InfoText(const Info& info) {
  return "VEKWIN1\n" + std::to_string(info.pid) + "\n" + std::to_string(info.tid) + "\n" + std::to_string(info.nonce) +
         "\n" + Hex(info.className) + "\n" + Hex(info.title) + "\n";
}

// A line counts only once its newline is seen, so text cut off inside the title has five lines and
// is refused. The numbers in *info may already be set when a bad hex string makes this false.
bool ParseInfoText(const std::string& text, Info* info) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  if (lines.size() != 6 || lines[0] != "VEKWIN1") return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long pid = std::strtoull(lines[1].c_str(), &end, 10);
  if (errno || *end || lines[1].empty()) return false;
  unsigned long long tid = std::strtoull(lines[2].c_str(), &end, 10);
  if (errno || *end || lines[2].empty()) return false;
  unsigned long long nonce = std::strtoull(lines[3].c_str(), &end, 10);
  if (errno || *end || lines[3].empty()) return false;
  info->pid = static_cast<DWORD>(pid);
  info->tid = static_cast<DWORD>(tid);
  info->nonce = nonce;
  return Unhex(lines[4], &info->className) && Unhex(lines[5], &info->title);
}

}  // namespace win::detail::ipc
