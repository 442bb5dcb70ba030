#pragma once
// Line and token helpers of every Trellisres text reader.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace trellisres {

// A token longer than this is cut to its first kTokenMax bytes.
constexpr std::size_t kTokenMax = 599;

// Separator sets in use.
inline constexpr std::string_view kDictSeps = "\t ";
inline constexpr std::string_view kEntrySeps = " \t\n\r";
inline constexpr std::string_view kLineSeps = "\r\n";

// Removes, from both ends, every byte below 0x20 and the space; bytes from 0x80 up are ordinary
// characters (GBK and UTF-8 text pass unchanged).
std::string_view trim_line(std::string_view s);

// Cuts `text` at every byte of `seps`, trims each piece, drops empty pieces and cuts a piece
// longer than kTokenMax. The views point into `text`.
void split_tokens(std::string_view text, std::string_view seps, std::vector<std::string_view>& out);

// Lines of an open stream, read one by one (line feed removed, nothing else). The view stays
// valid until the next call.
class StreamLines {
 public:
  explicit StreamLines(std::FILE* f) : f_(f) {}
  ~StreamLines();
  StreamLines(const StreamLines&) = delete;
  StreamLines& operator=(const StreamLines&) = delete;

  // False at the end of the stream or on a read error (see error()).
  bool next(std::string_view& line);
  bool error() const;
  long tell() const;
  bool seek(long pos);

 private:
  std::FILE* f_;
  char* buf_ = nullptr;
  std::size_t cap_ = 0;
};

}  // namespace trellisres
