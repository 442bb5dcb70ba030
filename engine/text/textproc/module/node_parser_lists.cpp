// The number-replacement, video-time and word-list parsers.
#include <string>
#include <vector>

#include "engine/control/named/heap_forms.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/text/textproc/module/cfghelper_textproc.h"
#include "engine/text/textproc/module/list_lines.h"
#include "engine/text/textproc/module/node_parsers_lists.h"
#include "engine/text/textproc/module/paper_tree.h"
#include "engine/text/textproc/module/parser_base.h"

namespace textproc {

namespace {

using scom::ret_code;
namespace ec = scom::ec;

// The parameter is unsigned so that bytes from 0x80 up, which occur in double-byte characters, do
// not compare as negative and get trimmed.
bool is_control_or_blank(unsigned char c) { return c <= 0x20; }

// For a line of blanks only, the first loop moves b up to e, the second stops at once and the
// result is empty.
std::string trimmed_line(const std::string& line) {
  std::size_t b = 0, e = line.size();
  while (b < e && is_control_or_blank(static_cast<unsigned char>(line[b]))) ++b;
  while (e > b && is_control_or_blank(static_cast<unsigned char>(line[e - 1]))) --e;
  return line.substr(b, e - b);
}

// A time tag without blanks in milliseconds: bytes 1 and 2 are minutes, 4 and 5 seconds. False
// for a tag too short to hold them.
bool tag_time(std::string tag, int& ms) {
  // Blanks go first because the digits are read by position. "<01:05>" has 0 and 1 at bytes 1 and
  // 2, and 0 and 5 at bytes 4 and 5: (1 * 60 + 5) * 1000 = 65000. Byte 3 and anything after byte 5
  // do not affect the result.
  std::string compact;
  for (char c : tag)
    if (c != ' ') compact += c;
  if (compact.size() < 6) return false;
  const auto d = [&](std::size_t i) { return static_cast<int>(static_cast<unsigned char>(compact[i])) - 0x30; };
  ms = ((d(1) * 10 + d(2)) * 60 + d(4) * 10 + d(5)) * 1000;
  return true;
}

}  // namespace

// A line needs exactly two '/' and a non-empty first and second piece; the third may be empty and
// is not stored. A line that breaks this is logged and skipped, and the remaining lines still
// count.
int node_parser_number_replace::process() {
  if (!inited_) {
    log_error("node_parser_number_replace::process do init before process!");
    return ret_code(ec::not_initialised);
  }
  for (const std::string& line : split_keep(content_, '\n', true)) {
    const std::vector<std::string> pieces = split_keep(line, '/', false);
    if (pieces.size() != 3) {
      log_warning("node_parser_number_replace::process There are not two '/' among \"%s\".", line.c_str());
      continue;
    }
    if (pieces[0].empty() || pieces[1].empty()) {
      log_warning("node_parser_number_replace::process There is an empty item \"%s\".", line.c_str());
      continue;
    }
    // The second piece is a '|' list: "12/twelve|dozen/" maps "12" to "twelve" and "dozen". When a
    // key comes twice, the later line replaces the earlier list.
    if (context_) context_->num_replace_map[pieces[0]] = split_keep(pieces[1], '|', true);
  }
  if (const int rc = out_to_tree()) return rc;
  return ret_code(ec::ok);
}

// Works in two passes: first cut the content into one entry per tagged line, then take the begin
// tag, the end tag and the text out of each. Content without '<' is accepted and gives no entries.
// parsed_count_ and error_text_ are reset here because process reads them after a failure.
int node_parser_videotime::split_part(std::vector<video_time_entry>& entries) {
  entries.clear();
  parsed_count_ = 0;
  error_text_.clear();
  if (content_.find('<') == std::string::npos) return 0;
  std::string copy;
  // The line feed stays, since it is what ends an entry below.
  for (char c : content_)
    if (c != '|' && c != '\r') copy += c;
  while (!copy.empty()) {
    const std::size_t open = copy.find('<');
    if (open == std::string::npos) break;
    // Drops everything before the next '<', including whole lines that have no tag. Each round
    // then removes at least one line from copy, so the loop ends.
    copy.erase(0, open);
    const std::size_t lf = copy.find('\n');
    std::string line;
    if (lf == std::string::npos) {
      line.swap(copy);
    } else {
      line = copy.substr(0, lf);
      copy.erase(0, lf + 1);
    }
    entries.push_back({0, 0, trimmed_line(line)});
  }
  // Entries must be in time order and may touch but not overlap: after one that ends at 3000, a
  // begin of 3000 passes and 2000 fails.
  int previous_end = 0;
  for (video_time_entry& e : entries) {
    const std::size_t close1 = e.text.find('>');
    if (close1 == std::string::npos) {
      error_text_ = e.text;
      log_error("node_parser_videotime::split_part is not successive.");
      return ret_code(ec::ex_paper_format);
    }
    // The entry was cut at its '<' and trimming does not remove that character, so open1 is 0 and
    // lies before close1.
    const std::size_t open1 = e.text.find('<');
    const std::string first = e.text.substr(open1, close1 - open1 + 1);
    const std::string rest = e.text.substr(close1 + 1);
    const std::size_t open2 = rest.find('<');
    const std::size_t close2 = open2 == std::string::npos ? std::string::npos : rest.find('>', open2);
    if (open2 == std::string::npos || rest.find('>') == std::string::npos || close2 == std::string::npos) {
      error_text_ = rest;
      log_error("node_parser_videotime::split_part is not successive.");
      return ret_code(ec::ex_paper_format);
    }
    const std::string second = rest.substr(open2, close2 - open2 + 1);
    e.text = rest.substr(close2 + 1);
    int begin = 0, end = 0;
    // The two tag_time calls come first, so the times are compared only when both tags could be
    // read.
    if (!tag_time(first, begin) || !tag_time(second, end) || begin >= end || begin < previous_end) {
      error_text_ = "invalid_time";
      log_error("node_parser_videotime::split_part the time of \"%s\" is invalid.", e.text.c_str());
      return ret_code(ec::illegal_data);
    }
    e.begin = begin;
    e.end = end;
    previous_end = end;
    // Counts only the good entries, so on failure it equals the zero-based index of the bad one,
    // which process puts in the error record.
    ++parsed_count_;
  }
  return 0;
}

int node_parser_videotime::process() {
  if (!inited_) {
    log_error("node_parser_videotime::process do init before process!");
    return ret_code(ec::not_initialised);
  }
  std::vector<video_time_entry> entries;
  if (const int rc = split_part(entries)) {
    if (paper_error_info* r = record()) {
      r->set(3, 4, parsed_count_, 0);
      r->node_name = "videotime";
      r->error_text = error_text_;
    }
    return rc;
  }
  // Counts sentences over all entries. It is raised before the word split, hence s - 1 as the
  // zero-based number in the error record.
  int s = 0;
  for (video_time_entry& e : entries) {
    std::vector<std::string> sentences;
    if (const int rc = parts_.sents->process(e.text, sentences)) return rc;
    for (const std::string& sentence : sentences) {
      ++s;
      std::vector<word_item> words;
      if (const int rc = parts_.words->process(sentence, words)) {
        split_error err;
        parts_.words->get_error(err);
        record_word_error(record(), err, s - 1, sentence, "videotime");
        return rc;
      }
      // Each word takes the times of its whole entry: two words in an entry from 1000 to 3000 give
      // two items, both with 1000 and 3000.
      if (context_)
        for (const word_item& w : words) context_->video_time_list.push_back({e.begin, e.end, w.text});
    }
  }
  if (const int rc = out_to_tree()) return rc;
  return ret_code(ec::ok);
}

// True for empty text and for text with no ASCII letter or digit and no two-byte character in the
// hanzi range. Other pairs, such as A3 C1, do not count as content.
bool is_blank_text(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return false;
      continue;
    }
    if (i + 1 >= text.size()) break;
    const auto t = static_cast<unsigned char>(text[i + 1]);
    if (c >= 0xB0 && c <= 0xF7 && t >= 0xA1 && t <= 0xFE) return false;
    // Steps over the second byte, which could otherwise be taken for an ASCII letter or for the
    // start of another character.
    ++i;
  }
  return true;
}

// Without a context or a configuration the switch is off.
int node_parser_word::init() {
  const cfghelper_textproc* config = context_ ? context_->config() : nullptr;
  return open(config && config->word_styma_on, -1, "1");
}

// Treats each blank-separated item as a sentence of at most one word. The first bad item ends the
// run with an error, and the nodes of the items before it stay in the tree.
int node_parser_word::process() {
  if (!inited_) {
    log_error("node_parser_word::process do init before process!");
    return ret_code(ec::not_initialised);
  }
  if (const int rc = parts_.codec->process(content_)) return rc;
  to_lower_ascii(content_);
  const tree::paper_tree t(tree_);
  DOMElement* part = t.insert_child(node_, tree::k_part);
  if (!part) {
    log_error("node_parser_word::process insert part node to std paper failed!");
    return ret_code(ec::fail);
  }
  std::vector<std::string> items;
  {
    std::string cur;
    for (char c : content_) {
      if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
        if (!cur.empty()) items.push_back(std::move(cur));
        // A moved-from string has no specified content, so it is cleared before the next item is
        // collected.
        cur.clear();
      } else {
        cur += c;
      }
    }
    if (!cur.empty()) items.push_back(std::move(cur));
  }
  int n = 0, w = 0;
  for (const std::string& item : items) {
    if (is_blank_text(item)) {
      log_error("node_parser_word::process \"%s\" has no letter, digit or hanzi.", item.c_str());
      return ret_code(ec::ex_paper_content);
    }
    DOMElement* sentence = t.insert_child(part, tree::k_sentence);
    if (!sentence) {
      log_error("node_parser_word::process insert sent node to std paper failed!");
      return ret_code(ec::fail);
    }
    put_heap_string(heap(), item.c_str(), sentence, tree::k_content, tree::k_flag_value);
    put_heap_value(heap(), tree::k_index, sentence, static_cast<std::int32_t>(n), tree::k_flag_value);
    ++n;
    std::vector<word_item> words;
    if (const int rc = parts_.words->process(item, words)) return rc;
    // Tested before the leading marks are dropped: an item that yields no words is an error, while
    // one left empty by the dropping passes and keeps a sentence node without a word.
    if (words.empty()) {
      log_error("node_parser_word::process paper format error, has no word in a line.");
      return ret_code(ec::ex_paper_content);
    }
    drop_leading_marks(words);
    if (words.size() > 1) {
      log_error("node_parser_word::process \"%s\" More than ONE word in a line.", item.c_str());
      return ret_code(ec::ex_paper_format);
    }
    if (words.size() == 1) {
      // w rises once per finished item, with or without a word, so global_index matches the
      // k_index of the sentence: the third item has 2 in both.
      words[0].global_index = w;
      if (const int rc = out_word_to_tree(words[0], sentence)) return rc;
    }
    ++w;
  }
  if (const int rc = out_to_tree()) return rc;
  return ret_code(ec::ok);
}

}  // namespace textproc
