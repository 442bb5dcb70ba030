/*
 * Cleans GBK text in a single pass: double-byte characters are mapped to half-width ones, the
 * result is filtered by an accepted set, and a separate output string is built. The caller's text
 * is replaced only after the wide and unknown counts have passed their percentage limits. Counts
 * and report belong to the checker object and add up over its calls. Both limits start at 0, so
 * set_param has to raise them before any such character is tolerated.
 */
#include "engine/text/textproc/codec_checker.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"

namespace textproc {
namespace {

struct full_width {
  unsigned char first, second;
  char half;
};

constexpr full_width k_full_width[] = {
    {0xA3, 0xAE, '.'}, {0xA1, 0xB0, '"'}, {0xA1, 0xB1, '"'}, {0xA1, 0xAE, '\''}, {0xA1, 0xAF, '\''},
    {0xA3, 0xA7, '\''}, {0xA3, 0xAC, ','}, {0xA1, 0xA3, '.'}, {0xA3, 0xA1, '!'}, {0xA3, 0xBF, '?'},
    {0xA1, 0xAD, ' '}, {0xA3, 0xBA, ':'}, {0xA3, 0xBB, ';'}, {0xA1, 0xAA, '-'}, {0xA1, 0xA1, ' '},
    {0xA3, 0xAF, '/'}, {0xA3, 0xFC, '|'}, {0xA3, 0xA8, '('}, {0xA3, 0xA9, ')'},
};

// The characters accepted besides letters and digits.
constexpr std::string_view k_known("\"',.!? :;-|\r\n\t0123456789()", 26);

// Bytes from 0x80 up are refused, as are ASCII signs outside k_known, such as '%' or '/'.
bool accepted(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return c != 0 && k_known.find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_blank_kind(unsigned char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

int codec_checker_base::init() { return scom::ret_code(scom::ec::ok); }
int codec_checker_base::process(std::string&) { return scom::ret_code(scom::ec::ok); }
int codec_checker_base::fini() { return scom::ret_code(scom::ec::ok); }

// The value is parsed before the name is examined, and a null value is read as an empty string.
int codec_checker_base::set_param(const char* name, const char* value) {
  const auto number = static_cast<std::uint32_t>(scom::str_to_int(value ? value : ""));
  if (name && std::strcmp(name, "max_widechar_percent") == 0) {
    max_widechar_percent_ = number;
    return scom::ret_code(scom::ec::ok);
  }
  if (name && std::strcmp(name, "max_unknown_percent") == 0) {
    set_max_unknown(number);
    return scom::ret_code(scom::ec::ok);
  }
  log_error("codec_checker_base::set_param invald param! - \"%s\", \"%s\"", name ? name : "", value ? value : "");
  return scom::ret_code(scom::ec::invalid_arg);
}

unsigned char codec_checker_base::qj_2_bj(const char* pair) {
  const auto first = static_cast<unsigned char>(pair[0]);
  const auto second = static_cast<unsigned char>(pair[1]);
  // This row repeats ASCII 0x80 higher, so 0xA3 0xC1 gives 0x41, 'A'. The result can still be
  // refused by accepted.
  if (first == 0xA3) return static_cast<unsigned char>(second - 0x80);
  for (const full_width& f : k_full_width)
    if (f.first == first && f.second == second) return static_cast<unsigned char>(f.half);
  ++wide_count_;
  log_error("codec_checker_base::qj_2_bj \"%s\" is widchar!", pair);
  return 0;
}

// pos is the byte position in the input, not in the cleaned text. Every record ends with a comma
// and a newline, so the report is a run of objects without enclosing brackets.
void codec_checker_base::add_record(const char* bytes, int width, std::size_t pos) {
  char record[96];
  const std::string ch(bytes, static_cast<std::size_t>(width));
  std::snprintf(record, sizeof record, "{\"char\":\"%s\",\"state\":%d,\"pos\":%d,\"offset\":%d}", ch.c_str(), 4,
                static_cast<int>(pos), width);
  report_ += record;
  report_ += ",\n";
}

int codec_checker_en_common::process(std::string& text) {
  std::string out;
  out.reserve(text.size());
  const std::size_t n = text.size();
  std::size_t pos = 0;
  while (pos < n) {
    const char* at = text.c_str() + pos;
    unsigned char ch;
    int width;
    if (scom::is_gbk_pair(at)) {
      // A change in the count shows that the character had no half-width form. It is then written
      // as a blank, which is accepted, so it counts as wide but not as unknown.
      const std::uint32_t wide_before = wide_count_;
      ch = qj_2_bj(at);
      if (ch == 0) ch = ' ';
      if (wide_count_ != wide_before) add_record(at, 2, pos);
      width = 2;
    } else {
      ch = static_cast<unsigned char>(*at);
      // Dropped without a record or a count, which turns "\r\n" into "\n".
      if (ch == '\r' || ch == 0) {
        ++pos;
        continue;
      }
      width = 1;
    }
    if (!accepted(ch)) {
      ++unknown_count_;
      add_record(at, width, pos);
      out.push_back(' ');
    } else if (!(!out.empty() && static_cast<unsigned char>(out.back()) == ch && is_blank_kind(ch))) {
      // Reached for accepted characters, except a blank, tab or newline that repeats the last
      // output byte. A "|" gets a blank on each side where none is present: "a|b" becomes "a | b".
      if (!out.empty() && ((ch == '|' && out.back() != ' ') || (out.back() == '|' && ch != ' '))) out.push_back(' ');
      out.push_back(static_cast<char>(ch));
    }
    pos += static_cast<std::size_t>(width);
  }
  const std::uint64_t length = n;
  // Length is in bytes, so a wide character counts twice. With 200 bytes and a limit of 10 the
  // allowance is 20: ten wide characters pass, eleven fail.
  if (2ull * wide_count_ > length * max_widechar_percent_ / 100) {
    log_error("codec_checker_en_common::process More than %d%% content of text are wide characters.",
              static_cast<int>(max_widechar_percent_));
    return scom::ret_code(scom::ec::ex_paper_content);
  }
  // An unknown character counts once whatever its width, and the allowance is rounded down: 9
  // bytes at 10 percent allow none.
  if (unknown_count_ > length * max_unknown_percent_ / 100) {
    log_error("codec_checker_en_common::process More than %d%% content of text are unknown characters.",
              static_cast<int>(max_unknown_percent_));
    return scom::ret_code(scom::ec::ex_paper_content);
  }
  if (!out.empty() && out.back() == '\n') out.pop_back();
  text = std::move(out);
  return scom::ret_code(scom::ec::ok);
}

// The strategy owns its checker and forwards each call to it; copying is disabled in the class
// because two owners would delete the same object.
codec_checker_strategy::codec_checker_strategy() : impl_(new codec_checker_en_common) {}
codec_checker_strategy::~codec_checker_strategy() { delete impl_; }
int codec_checker_strategy::init() { return impl_->init(); }
int codec_checker_strategy::process(std::string& text) { return impl_->process(text); }
int codec_checker_strategy::fini() { return impl_->fini(); }
int codec_checker_strategy::set_param(const char* name, const char* value) { return impl_->set_param(name, value); }
std::string codec_checker_strategy::report() { return impl_->report(); }

}  // namespace textproc
