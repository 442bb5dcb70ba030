/*
 * Turns a GBK-encoded Chinese study paper into words, syllables and sentences that index into
 * both. text_analysis must come first: it strips the header and fills the hanzi and pinyin lines
 * while counting characters. check_paper then has a count to judge, and split_words has line pairs
 * to match. The two line readers share one path through the text, each starting where the other
 * stopped. Lines, counts and results are appended to members and not cleared, so one object serves
 * one paper.
 */
#include "engine/text/textproc/module/cn_study.h"

#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/text/textproc/module/list_lines.h"

namespace textproc {

namespace {

using scom::ret_code;
namespace ec = scom::ec;

constexpr const char* k_paper_marker = "#!paper!#";
constexpr const char* k_paper_end = "#end#";
constexpr const char* k_customizer = "<customizer: interphonic>";
constexpr const char* k_er = "\xB6\xF9";  // 儿

// The lead and trail byte ranges of the GB2312 hanzi rows; GBK characters outside them do not
// count as hanzi in is_study_paper.
bool is_hanzi(unsigned char a, unsigned char b) { return a >= 0xB0 && a <= 0xF7 && b >= 0xA1 && b <= 0xFE; }
// Rows A1 to A9 hold punctuation, full-width forms and other signs rather than hanzi; the second
// range adds low trail bytes that GBK uses in rows A8 and A9.
bool is_symbol(unsigned char a, unsigned char b) {
  return (a >= 0xA1 && a <= 0xA9 && b >= 0xA1 && b <= 0xFE) || (a >= 0xA8 && a <= 0xA9 && b >= 0x41 && b <= 0x96);
}
bool is_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_line_gap(char c) { return c == '\n' || c == '\r' || c == ' ' || c == '\t'; }

std::string trimmed(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
  return s.substr(b, e - b);
}

// Pieces of token between its digits, empty ones kept.
std::vector<std::string> split_at_digits(const std::string& token) {
  // Starts with one empty piece, so a token with n digits gives n + 1 pieces: "hua1" gives "hua"
  // and "", "hua1r" gives "hua" and "r".
  std::vector<std::string> out(1);
  for (char c : token) {
    if (c >= '0' && c <= '9')
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

}  // namespace

// Either header marker settles it; otherwise the proportions do, since a study paper carries about
// one tone digit per hanzi. With 10 hanzi the text needs at least 10 letters and 7 to 13 digits.
bool is_study_paper(const std::string& text) {
  if (text.find(k_customizer) != std::string::npos || text.find(k_paper_marker) != std::string::npos) return true;
  double h = 0, l = 0, d = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto a = static_cast<unsigned char>(text[i]);
    const auto b = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (is_hanzi(a, b)) {
      h += 1;
      i += 2;
    } else if (is_letter(a)) {
      l += 1;
      i += 1;
    } else if (a >= 0x80 && b != 0) {
      // Both bytes are passed together, because the second byte of a GBK character can fall in the
      // ASCII letter range and would be counted as a letter.
      i += 2;
    } else {
      if (a >= '0' && a <= '9') d += 1;
      i += 1;
    }
  }
  return l >= h && 0.7 * h <= d && d <= 1.3 * h;
}

// text_size_ keeps the full length, header included, and check_paper measures that rather than the
// stripped text.
cn_content_parser::cn_content_parser(const std::string& text)
    : text_size_(static_cast<int>(text.size())), text_(text) {}

int compat_parser_cn_study::text_analysis() {
  if (text_.find(k_paper_marker) != std::string::npos) {
    // Without "#end#" only the marker's line goes.
    const std::size_t end = text_.find(k_paper_end);
    if (end != std::string::npos) {
      // The 6 covers the five characters of "#end#" and the line break after it; everything before
      // them goes as well.
      text_.erase(0, std::min(text_.size(), end + 6));
    } else {
      const std::size_t marker = text_.find(k_paper_marker);
      const std::size_t lf = text_.find('\n', marker);
      text_.erase(0, lf == std::string::npos ? text_.size() : lf + 1);
    }
  }
  // The 26 is the 25 characters of the customizer tag plus its line break; whatever precedes the
  // tag is erased too.
  if (const std::size_t at = text_.find(k_customizer); at != std::string::npos)
    text_.erase(0, std::min(text_.size(), at + 26));
  text_ = trimmed(text_);
  hanzi_pos_ = pinyin_pos_ = 0;
  if (text_.empty()) return ret_code(ec::ex_paper_content);
  const std::size_t size = text_.size();
  // A single byte left over cannot hold a hanzi, hence the test of hanzi_pos_ + 1.
  while (pinyin_pos_ < size && hanzi_pos_ + 1 != size) {
    const std::size_t before = hanzi_pos_;
    std::string hanzi;
    // A line that yields nothing, such as one of full-width punctuation alone, is passed over so
    // that the next line with content takes its place in the pair.
    read_hanzi_line(hanzi);
    while (hanzi.empty() && hanzi_pos_ + 1 < size) read_hanzi_line(hanzi);
    if (!hanzi.empty()) hanzi_lines_.push_back(hanzi);
    pinyin_pos_ = hanzi_pos_;
    std::string pinyin;
    read_pinyin_line(pinyin);
    while (pinyin.empty() && pinyin_pos_ + 1 < size) read_pinyin_line(pinyin);
    if (!pinyin.empty()) pinyin_lines_.push_back(pinyin);
    hanzi_pos_ = pinyin_pos_;
    if (hanzi_pos_ == before) break;  // nothing more to read
  }
  return ret_code(ec::ok);
}

// Drops ASCII other than "|", so the result holds only separators and two-byte characters;
// split_words relies on that when it halves byte lengths. The gap skipped at the end covers blank
// lines and the indent of the next line.
void compat_parser_cn_study::read_hanzi_line(std::string& out) {
  const std::size_t size = text_.size();
  std::size_t& p = hanzi_pos_;
  while (p < size && size - p > 1 && text_[p] != '\n' && text_[p] != '\r') {
    const auto a = static_cast<unsigned char>(text_[p]);
    const auto b = static_cast<unsigned char>(text_[p + 1]);
    if (a >= 1 && a <= 0x7F) {
      if (a == '|') out += '|';
      ++p;
    } else if (a >= 0x80 && b != 0) {
      // Wider than is_hanzi: GBK extension characters are kept and counted too.
      if (!is_symbol(a, b)) {
        out.append(text_, p, 2);
        ++hanzi_count_;
      }
      p += 2;
    } else {
      ++p;
    }
  }
  while (p < size && is_line_gap(text_[p])) ++p;
}

// Tone digits 5 to 9 become 0, so "ma5" is read as "ma0" and split_words meets only the digits 0
// to 4. Two-byte characters are skipped whole, so their second byte is not taken for a letter.
void compat_parser_cn_study::read_pinyin_line(std::string& out) {
  const std::size_t size = text_.size();
  std::size_t& p = pinyin_pos_;
  while (p < size && text_[p] != '\n' && text_[p] != '\r') {
    const auto a = static_cast<unsigned char>(text_[p]);
    if (a >= 0x80) {
      p += p + 1 < size && text_[p + 1] != 0 ? 2 : 1;
      continue;
    }
    if (is_letter(a) || (a >= '0' && a <= '4') || a == '|')
      out += static_cast<char>(a);
    else if (a >= '5' && a <= '9')
      out += '0';
    ++p;
  }
  while (p < size && is_line_gap(text_[p])) ++p;
}

// Needs the count made by text_analysis. Parser types without limits here pass unchecked, even
// with no hanzi at all.
int compat_parser_cn_study::check_paper(int parser_type) {
  int max_size = 0, max_hanzi = 0;
  if (parser_type == 1 || parser_type == 6) {
    max_size = 10000;
    max_hanzi = 1000;
  } else if (parser_type == 7 || parser_type == 8) {
    max_size = 5000;
    max_hanzi = 200;
  } else {
    return ret_code(ec::ok);
  }
  if (text_size_ > max_size || hanzi_count_ < 1 || hanzi_count_ > max_hanzi) {
    log_error("compat_parser_cn_study::check_paper %d bytes and %d hanzi do not fit the paper type %d!", text_size_,
              hanzi_count_, parser_type);
    return ret_code(ec::ex_paper_content);
  }
  return ret_code(ec::ok);
}

int compat_parser_cn_study::split_words() {
  if (hanzi_lines_.size() != pinyin_lines_.size()) {
    log_error("compat_parser_cn_study::split_words %zu hanzi lines and %zu pinyin lines!", hanzi_lines_.size(),
              pinyin_lines_.size());
    return ret_code(ec::ex_paper_content);
  }
  std::size_t total = 0;
  // Declared outside the loop because the error log after it still quotes the last line.
  std::string line_text;
  for (std::size_t n = 0; n < hanzi_lines_.size(); ++n) {
    const std::vector<std::string> words = split_keep(hanzi_lines_[n], '|', false);
    const std::vector<std::string> tokens = split_keep(pinyin_lines_[n], '|', false);
    const int first_word = static_cast<int>(study_words_.size());
    const int first_syllable = static_cast<int>(study_syllables_.size());
    line_text.clear();
    bool has_erhua = false;
    for (const std::string& w : words) {
      study_words_.push_back(w);
      line_text += w;
      // A 儿 anywhere in the line sets the flag, whichever word holds it. The step follows the
      // character's width, so the comparison starts on character boundaries.
      for (std::size_t i = 0; i + 1 < w.size();) {
        if (w.compare(i, 2, k_er) == 0) has_erhua = true;
        i += static_cast<unsigned char>(w[i]) >= 0x80 ? 2 : 1;
      }
    }
    std::size_t extra = 0;
    for (const std::string& token : tokens) {
      const std::vector<std::string> pieces = split_at_digits(token);
      // A token needs exactly one digit: "hua" gives one piece and "hua12" three, and both are
      // refused.
      if (pieces.size() != 2) {
        log_error("paper_parser::split_words Tone error -> [%s]", token.c_str());
        return ret_code(ec::ex_paper_content);
      }
      const std::string& letters = pieces[0];
      // An "r" before the tone is the erhua suffix except in "er" itself, so "huar1" is form_b
      // while "er2" stays a plain syllable.
      const bool form_b = !letters.empty() && letters.back() == 'r' && !(letters.size() == 2 && letters[0] == 'e');
      const bool form_a = pieces[1] == "r";
      if (form_b) {
        std::string s = token;
        // The letters open the token, so the suffix sits at letters.size() - 1: "huar1" becomes
        // "hua1".
        s.erase(letters.size() - 1, 1);
        study_syllables_.push_back(s);
        erhua_flags_.push_back(1);
      } else if (form_a) {
        study_syllables_.push_back(token.substr(0, token.size() - 1));
        erhua_flags_.push_back(1);
        // A written 儿 needs a syllable of its own: 花儿 with "hua1r" yields "hua1" and "er0". With
        // no 儿 in the line, "hua1" stands alone.
        if (has_erhua) {
          study_syllables_.push_back("er0");
          erhua_flags_.push_back(1);
          ++extra;
        }
      } else {
        study_syllables_.push_back(token);
        erhua_flags_.push_back(0);
      }
    }
    // 花儿 with "hua1r" has 1 + 1 syllables for two characters and passes as it is. With "huar1" it
    // has one syllable for two, so the last character is cut from both the line text and the last
    // word, leaving 花 with "hua1". A line without 儿 must match exactly.
    if (tokens.size() + extra != line_text.size() / 2) {
      if (!has_erhua) {
        log_error("compat_parser_cn_study::split_words line %zu has %zu characters and %zu syllables!", n,
                  line_text.size() / 2, tokens.size() + extra);
        return ret_code(ec::ex_paper_content);
      }
      if (line_text.size() >= 2) line_text.erase(line_text.size() - 2);
      std::string& last = study_words_.back();
      if (static_cast<int>(study_words_.size()) > first_word && last.size() >= 2) last.erase(last.size() - 2);
    }
    study_sentences_.push_back({line_text, static_cast<int>(words.size()), first_word, first_syllable});
    total += line_text.size() / 2;
  }
  // Compares the syllables of the paper with the characters left after the cuts, since a single
  // cut may not even out a line.
  if (study_syllables_.size() != total) {
    log_error("paper_parser::split_words Pinyin err -> [%s]", line_text.c_str());
    return ret_code(ec::ex_paper_content);
  }
  return ret_code(ec::ok);
}

}  // namespace textproc
