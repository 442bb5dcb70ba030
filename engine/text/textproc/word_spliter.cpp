/*
 * Cuts a sentence into tokens, then turns each token into a word or into property bits on the word
 * before it. process drives this: do_split makes the tokens, clean_word trims the word tokens, and
 * the size limits are checked along the way. Results are appended to the caller's vector, so marks
 * and the word limit also see what earlier calls left there. A failure leaves its details in the
 * base class's error fields, where get_error picks them up.
 */
#include "engine/text/textproc/word_spliter.h"

#include <cstring>

#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"
#include "engine/text/textproc/abbreviations.h"

namespace textproc {
namespace {

constexpr std::size_t k_max_sentence = 1023;
constexpr std::size_t k_max_word = 31;
constexpr std::size_t k_max_words = 100;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_alnum(char c) { return is_letter(c) || is_digit(c); }

// Digits in the run that ends at end (inclusive) going back, or starts at begin going on.
std::size_t digits_before(const std::string& s, std::size_t end) {
  std::size_t n = 0;
  for (std::size_t i = end + 1; i > 0 && is_digit(s[i - 1]); --i) ++n;
  return n;
}
std::size_t digits_after(const std::string& s, std::size_t begin) {
  std::size_t n = 0;
  for (std::size_t i = begin; i < s.size() && is_digit(s[i]); ++i) ++n;
  return n;
}

}  // namespace

int word_spliter_base::get_error(split_error& out) {
  // process does not clear these fields on success, so they mean something only after it has
  // failed.
  out.kind = error_kind_;
  out.index = error_index_;
  out.text = error_text_;
  return 0;
}

int word_spliter_en_common::set_param(const char* key, const char* value) {
  if (key && std::strcmp(key, "check_sent_length") == 0) check_sent_length_ = scom::str_to_int(value ? value : "") != 0;
  return 0;
}

int word_spliter_en_common::fail(int kind, int index, const std::string& text) {
  error_kind_ = kind;
  error_index_ = index;
  error_text_ = text;
  return scom::ret_code(scom::ec::ex_paper_content);
}

int word_spliter_en_common::process(const std::string& sentence, std::vector<word_item>& words) {
  if (sentence.empty()) return 0;
  if (check_sent_length_ && sentence.size() >= k_max_sentence) {
    const std::string shown = sentence.size() > 1024 ? sentence.substr(0, 2048) : std::string();
    log_error("word_spliter_en_common::process so long sentence[>%dbyte]:%s", 1024, shown.c_str());
    error_kind_ = 4;
    return scom::ret_code(scom::ec::ex_paper_content);
  }
  std::vector<std::string> tokens;
  if (const int rc = do_split(sentence, tokens)) {
    log_error("word_spliter_en_common::do_split error!");
    return rc;
  }
  // Numbers the words of this call from 0; words.size() would also count earlier sentences and
  // items without text.
  int count = 0;
  for (const std::string& token : tokens) {
    if (token.size() == 4 && token.front() == '(' && token.back() == ')') {
      // A mark before the first word has nothing to attach to, so an item with empty text carries
      // it; that item is not counted, and the first real word still gets index 0.
      if (words.empty()) words.emplace_back();
      int& property = words.back().property;
      const char a = token[1], b = token[2];
      if (a == 'p' && b == '0') {
        property |= wp_pause;
      } else if (a == 'c' && b == '0') {
        property |= wp_c0;
      } else if (a == 's' && b == '0') {
        property |= wp_s0;
      } else if (a == 't' && b == '2') {
        property |= wp_t2;
      } else if (a == 't' && b == '1') {
        property |= wp_t1;
      } else if (a == 't' && b == '0') {
        property |= wp_t0;
      } else if (a == 't' && is_digit(b)) {
        log_error("word_spliter_en_common::process not support word property:%s", token.c_str());
        return fail(1, count, token);
      } else if (token == "(lm)") {
        property |= wp_lm;
      } else if (token == "(hf)") {
        property |= wp_hf;
      } else {
        log_error("word_spliter_en_common::process not support word property:%s", token.c_str());
        // count - 1 is the word the mark follows, or -1 when no word came before it.
        return fail(1, count - 1, token);
      }
      continue;
    }
    // Catches marks of another size, such as "(p00)", and halves such as "(p" and "0)" that a
    // blank inside the parentheses leaves.
    if (token.find_first_of("()") != std::string::npos) {
      log_error("word_spliter_en_common::process not support word property:%s", token.c_str());
      return fail(1, count - 1, token);
    }
    if (token == "|") {
      if (words.empty()) words.emplace_back();
      words.back().property |= wp_pause;
      continue;
    }
    std::string word = token;
    // Trimmed before the length test, so punctuation around a word does not count towards the 31
    // bytes.
    clean_word(word);
    if (word.empty()) continue;
    if (word.size() > k_max_word) {
      log_error("word_spliter_en_common::process word \"%s\" is longer than 31 bytes!", word.c_str());
      return fail(2, count, word);
    }
    word_item item;
    item.text = std::move(word);
    item.property = has_digit(item.text) ? wp_has_digit : 0;
    item.index = count;
    words.push_back(std::move(item));
    ++count;
  }
  if (check_sent_length_ && words.size() > k_max_words) {
    log_error("word_spliter_en_common::process so many words[%d] in a sentence!", static_cast<int>(words.size()));
    error_kind_ = 3;
    return scom::ret_code(scom::ec::ex_paper_content);
  }
  return 0;
}

int word_spliter_en_common::do_split(const std::string& sentence, std::vector<std::string>& tokens) {
  std::string current;
  const auto flush = [&] {
    if (!current.empty()) tokens.push_back(current);
    current.clear();
  };
  for (std::size_t i = 0; i < sentence.size(); ++i) {
    const char c = sentence[i];
    const bool digits_around = i > 0 && i + 1 < sentence.size() && is_digit(sentence[i - 1]) && is_digit(sentence[i + 1]);
    // Capital letters are not in this test and would end a token, so the sentence must already be
    // lower case.
    if ((c >= 'a' && c <= 'z') || is_digit(c) || c == '\'' || c == '-' || c == '.' || c == '|') {
      current.push_back(c);
    } else if (c == '\n' || c == '\t') {
      flush();
    } else if (c == '(') {
      flush();
      current.push_back(c);
    } else if (c == ')') {
      current.push_back(c);
      flush();
    } else if (c == ',') {
      if (digits_around) {
        // Splits only when at most 2 digits stand before the comma and exactly 4 after it:
        // "12,2008" gives "12" and "2008" without marks, while "12,500" (3 after) and "123,4567"
        // (3 before) stay whole.
        if (digits_before(sentence, i - 1) > 2 || digits_after(sentence, i + 1) != 4)
          current.push_back(c);
        else
          flush();
      } else {
        // The word goes out before its marks, because process attaches a mark to the last word:
        // "yes,no" gives "yes", "(lm)", "(hf)", "no".
        flush();
        tokens.emplace_back("(lm)");
        tokens.emplace_back("(hf)");
      }
    } else if (c == ':') {
      if (digits_around) {
        current.push_back(c);
      } else {
        flush();
        tokens.emplace_back("(lm)");
      }
    } else {
      flush();
    }
  }
  flush();
  return 0;
}

void clean_word(std::string& word) {
  std::size_t first = 0;
  while (first < word.size() && !is_alnum(word[first])) ++first;
  if (first == word.size()) {
    word.clear();
    return;
  }
  word.erase(0, first);
  // The loop below cannot run past 0, since word[0] is now a letter or digit. "boys'--" ends as
  // "boys'", but "'hello'" as "hello", because only an apostrophe after an s is kept.
  std::size_t p = word.size() - 1;
  while (!(is_alnum(word[p]) || word[p] == '.' || (word[p] == '\'' && p > 0 && word[p - 1] == 's'))) --p;
  word.erase(p + 1);
  if (word[p] != '.') return;
  std::size_t j = p;
  while (j > 0 && word[j - 1] == '.') --j;
  // word[j - 1] is the byte before the run of full stops (word[0] is a letter or digit).
  const char before = word[j - 1];
  if (!(is_alnum(before) || before == '\'')) {
    // The byte before the full stops goes with them: "well-." becomes "well".
    word.erase(j - 1);
    return;
  }
  // Looked up with one full stop, however many follow: "etc..." is asked for as "etc." and keeps
  // that stop only if it counts as an abbreviation.
  if (is_abbreviation(std::string_view(word).substr(0, j + 1)))
    word.erase(j + 1);
  else
    word.erase(j);
}

bool has_digit(const std::string& word) {
  for (char c : word)
    if (is_digit(c)) return true;
  return false;
}

word_spliter_strategy::word_spliter_strategy() : impl_(new word_spliter_en_common) {}
// fini clears impl_, so calling it earlier and then destroying the object deletes only once; after
// fini the other calls answer not_initialised.
word_spliter_strategy::~word_spliter_strategy() { fini(); }
int word_spliter_strategy::init() { return impl_ ? impl_->init() : scom::ret_code(scom::ec::not_initialised); }
int word_spliter_strategy::set_param(const char* key, const char* value) {
  return impl_ ? impl_->set_param(key, value) : scom::ret_code(scom::ec::not_initialised);
}
int word_spliter_strategy::process(const std::string& sentence, std::vector<word_item>& words) {
  return impl_ ? impl_->process(sentence, words) : scom::ret_code(scom::ec::not_initialised);
}
int word_spliter_strategy::get_error(split_error& out) {
  return impl_ ? impl_->get_error(out) : scom::ret_code(scom::ec::not_initialised);
}
int word_spliter_strategy::fini() {
  if (!impl_) return 0;
  const int rc = impl_->fini();
  delete impl_;
  impl_ = nullptr;
  return rc;
}

}  // namespace textproc
