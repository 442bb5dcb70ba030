/*
 * Turns written polyphone rules into one binary section in two stages. Parsing gathers the keys,
 * each with its candidate codes and its rules already encoded as bytes, and a rule joins the
 * nearest key above it. Layout then splits the keys by length, sorts them and writes a header, key
 * texts, offset tables, the tag list and the key records, with offsets counted from the section's
 * start. A parse error leaves the output as it was, since layout begins only after the last line
 * is read.
 */
#include "tools/feres/txtcnpoly.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/text/txtfe/pinyin.h"
#include "platform/win/codepage.h"

namespace feres {
namespace {

// A rule stores its tag as the position in this string ("pos=d" gives 2), so reordering the
// letters changes the meaning of stored rules.
constexpr char tag_list[] = "acdfmn|pqstuvhkorRy}";  // the part-of-speech list, in tag order
constexpr std::uint8_t no_pos = 255;

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xff));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xff));
}
void set16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  out[at] = static_cast<std::uint8_t>(v & 0xff);
  out[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xff);
}

// Inner empty items are kept but nothing follows a final separator: "a||b" gives three items, "a;"
// gives one, and empty text gives none.
std::vector<std::string> split(const std::string& s, char by) {
  std::vector<std::string> out;
  std::string item;
  std::istringstream in(s);
  while (std::getline(in, item, by)) out.push_back(item);
  return out;
}

std::vector<std::string> words_of(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

// Rules refer to candidates by position, so the candidate order is part of the data. The rules lie
// end to end, each led by its length byte.
struct key_entry {
  std::string gbk;
  std::vector<std::vector<std::uint16_t>> candidates;  // per character
  std::vector<std::uint8_t> rules;
};

// A whole decimal number (a sign allowed), false for anything else.
bool whole_int(const std::string& t, int& v) {
  const char* end = t.data() + t.size();
  // from_chars accepts '-' but not '+', so a leading plus is stepped over. Comparing the end
  // pointer rejects "12x", and a number too large for int comes back as an error code.
  const auto r = std::from_chars(t.data() + (t.size() > 1 && t[0] == '+' ? 1 : 0), end, v);
  return !t.empty() && r.ec == std::errc() && r.ptr == end;
}

// Appends operation, start and width, one byte each, then for operations from 2 up an operand
// count and the operands. Bytes may already be appended when it fails, so the caller must drop the
// buffer.
bool condition(const std::string& written, std::vector<std::uint8_t>& out, std::string& error) {
  // The condition as written, without the blanks around it (for the messages).
  const std::size_t first = written.find_first_not_of(" \t");
  const std::string text =
      first == std::string::npos ? std::string() : written.substr(first, written.find_last_not_of(" \t") - first + 1);
  static const std::map<std::string, int> ops = {{"empty", 0}, {"any", 1},    {"tag", 2},  {"notag", 3},
                                                  {"word", 4},  {"noword", 5}, {"char", 6}, {"nochar", 7}};
  const auto w = words_of(text);
  if (w.size() < 3 || ops.count(w[0]) == 0) return error = "bad condition: " + text, false;
  const int op = ops.at(w[0]);
  int start = 0;
  if (w[1][0] == '@') {
    if (!whole_int(w[1].substr(1), start) || start < 0 || start > 77) return error = "bad base offset: " + text, false;
    // Both kinds of start share one byte: "@3" becomes 53, while plain starts end at 49 and
    // negative ones wrap, -1 being stored as 255.
    start += 50;
  } else {
    if (!whole_int(w[1], start) || start < -128 || start > 49) return error = "bad start: " + text, false;
  }
  int width = 0;
  if (!whole_int(w[2], width) || width < -128 || width > 127) return error = "bad width: " + text, false;
  out.push_back(static_cast<std::uint8_t>(op));
  out.push_back(static_cast<std::uint8_t>(start & 0xff));
  out.push_back(static_cast<std::uint8_t>(width & 0xff));
  if (op < 2) return w.size() == 3 ? true : (error = "no operands expected: " + text, false);
  std::vector<std::uint8_t> operands;
  for (std::size_t i = 3; i < w.size(); ++i) {
    if (op == 2 || op == 3) {
      for (char c : w[i]) operands.push_back(static_cast<std::uint8_t>(c));
      continue;
    }
    const std::string gbk = win::Utf8ToGbk(w[i]);
    if (gbk.empty() || gbk.size() % 2 != 0) return error = "not Chinese text: " + w[i], false;
    // Words differ in length, so each carries its own byte count; characters are two bytes and
    // need none. "word -1 0 很 太" has 6 operand bytes: 2 and 很, then 2 and 太.
    if (op == 4 || op == 5) operands.push_back(static_cast<std::uint8_t>(gbk.size()));
    for (char c : gbk) operands.push_back(static_cast<std::uint8_t>(c));
  }
  if (operands.empty() || operands.size() > 200) return error = "a condition needs 1 to 200 operand bytes: " + text, false;
  out.push_back(static_cast<std::uint8_t>(operands.size()));
  out.insert(out.end(), operands.begin(), operands.end());
  return true;
}

}  // namespace

bool txtcn_poly_bytes(const std::string& text, std::vector<std::uint8_t>& out, std::string& error) {
  std::vector<key_entry> keys;
  std::istringstream in(text);
  std::string line;
  int line_no = 0;
  // The comma operator stores the message first and then yields false, so a caller can return the
  // result directly.
  auto fail = [&](const std::string& what) { return error = "line " + std::to_string(line_no) + ": " + what, false; };
  while (std::getline(in, line)) {
    ++line_no;
    const auto w = words_of(line);
    if (w.empty() || w[0][0] == '#') continue;
    if (w[0] == "key") {
      if (w.size() < 3) return fail("a key needs its text and candidates");
      key_entry k;
      k.gbk = win::Utf8ToGbk(w[1]);
      if (k.gbk.size() != 2 && k.gbk.size() != 4) return fail("a key is one or two characters");
      const std::size_t n = k.gbk.size() / 2;
      if (n == 2 && w.size() != 4) return fail("one candidate list per character");
      for (std::size_t c = 0; c < n; ++c) {
        std::vector<std::uint16_t> list;
        std::vector<std::string> names(w.begin() + 2, w.end());
        // A one-character key lists its candidates as separate words; a two-character key has one
        // word per character, divided by '|'.
        if (n == 2) names = split(w[2 + c], '|');
        for (const auto& p : names) {
          const std::uint16_t code = txtfe::fe_pinyin_parse(p.data(), static_cast<int>(p.size()));
          if (code == 0) return fail("no syllable: " + p);
          list.push_back(code);
        }
        // The limit keeps both the candidate count and a candidate's index within four bits, as
        // the packing below needs.
        if (list.empty() || list.size() > 6) return fail("1 to 6 candidates a character");
        k.candidates.push_back(list);
      }
      keys.push_back(std::move(k));
      continue;
    }
    if (w[0] != "rule") return fail("unknown line");
    if (keys.empty()) return fail("a rule before any key");
    key_entry& k = keys.back();
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) return fail("a rule needs ':' before its conditions");
    const auto head = words_of(line.substr(0, colon));
    if (head.size() < 3) return fail("a rule needs a score and a candidate");
    int score = 0;
    if (!whole_int(head[1], score) || score < -32768 || score > 32767) return fail("bad score: " + head[1]);
    const auto cands = split(head[2], '/');
    if (cands.size() != k.candidates.size()) return fail("one candidate per character of the key");
    std::uint8_t cand = 0;
    for (std::size_t c = 0; c < cands.size(); ++c) {
      const std::uint16_t code = txtfe::fe_pinyin_parse(cands[c].data(), static_cast<int>(cands[c].size()));
      const auto& list = k.candidates[c];
      const auto it = std::find(list.begin(), list.end(), code);
      if (it == list.end()) return fail("not a candidate of the key: " + cands[c]);
      // The first character's index goes in the low four bits, the second's in the high four. For
      // 还是 with hai2|huan2 and shi4, "huan2/shi4" gives 0x01.
      cand = static_cast<std::uint8_t>(cand | (it - list.begin()) << (4 * c));
    }
    // 15 cannot be a real index with at most 6 candidates. For 长, zhang3 is stored as 0xf1.
    if (k.candidates.size() == 1) cand = static_cast<std::uint8_t>(cand | 0xf0);  // no second character
    std::uint8_t pos = no_pos;
    if (head.size() > 3) {
      if (head[3].rfind("pos=", 0) != 0 || head[3].size() != 5) return fail("bad pos=");
      const char* at = std::strchr(tag_list, head[3][4]);
      if (at == nullptr) return fail("not a tag letter");
      pos = static_cast<std::uint8_t>(at - tag_list);
    }
    const auto conds = split(line.substr(colon + 1), ';');
    if (conds.empty() || conds.size() > 2) return fail("one or two conditions");
    std::vector<std::uint8_t> body;
    // The message passed in is error itself; the prefixed text is built whole before it replaces
    // the old one.
    if (!condition(conds[0], body, error)) return fail(error);
    if (conds.size() == 2) {
      if (!condition(conds[1], body, error)) return fail(error);
    } else {
      // Stands where the second condition's operation would be; real operations run from 0 to 7,
      // so 9 marks its absence.
      body.push_back(9);
    }
    put16(body, static_cast<std::uint32_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(score))));
    body.push_back(pos);
    body.push_back(cand);
    if (body.size() > 255) return fail("a rule of more than 255 bytes");
    // The length excludes its own byte. "rule 200 chang2 : word -1 0 很 太" gives 15: ten for the
    // condition, one for the marker, two for the score, one each for tag and candidate.
    k.rules.push_back(static_cast<std::uint8_t>(body.size()));
    k.rules.insert(k.rules.end(), body.begin(), body.end());
  }
  // Index 0 holds one-character keys, index 1 two-character keys. These point into keys, which
  // must not grow or move from here on.
  std::vector<const key_entry*> by[2];
  for (const auto& k : keys) by[k.gbk.size() / 2 - 1].push_back(&k);
  for (auto& list : by) {
    // Bytes are compared as unsigned because GBK bytes lie above 0x7f and plain char may be
    // signed. Sorting also brings equal keys together for the duplicate check.
    std::sort(list.begin(), list.end(), [](auto* a, auto* b) {
      return std::lexicographical_compare(a->gbk.begin(), a->gbk.end(), b->gbk.begin(), b->gbk.end(),
                                          [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
    });
    for (std::size_t i = 1; i < list.size(); ++i)
      if (list[i]->gbk == list[i - 1]->gbk) return error = "a key written twice", false;
    if (list.size() > 255) return error = "more than 255 keys of one length", false;
  }
  // Reserves the 13 header bytes, which are filled last, once the offsets are known.
  out.assign(13, 0);
  std::uint32_t tables[2][2];
  for (int l = 0; l < 2; ++l) {
    tables[l][0] = static_cast<std::uint32_t>(out.size());
    for (auto* k : by[l])
      for (char c : k->gbk) out.push_back(static_cast<std::uint8_t>(c));
    // Puts the offset table at an even offset; after the odd-sized header the first table needs
    // this byte.
    if (out.size() % 2 != 0) out.push_back(0);
    tables[l][1] = static_cast<std::uint32_t>(out.size());
    // One entry more than there are keys: a record ends where the next entry points, and the extra
    // entry closes the last one.
    out.resize(out.size() + 2 * (by[l].size() + 1), 0);
  }
  const std::uint32_t pos_list = static_cast<std::uint32_t>(out.size());
  for (const char* c = tag_list; *c != 0; ++c) out.push_back(static_cast<std::uint8_t>(*c));
  for (int l = 0; l < 2; ++l) {
    for (std::size_t i = 0; i < by[l].size(); ++i) {
      const key_entry& k = *by[l][i];
      set16(out, tables[l][1] + 2 * i, static_cast<std::uint32_t>(out.size()));
      const std::size_t second = k.candidates.size() > 1 ? k.candidates[1].size() : 0;
      // Low four bits count the first character's candidates, high four the second's, zero for a
      // one-character key; 还是 with two and one gives 0x12.
      out.push_back(static_cast<std::uint8_t>(k.candidates[0].size() | second << 4));
      for (const auto& list : k.candidates)
        for (auto code : list) put16(out, code);
      out.insert(out.end(), k.rules.begin(), k.rules.end());
    }
    set16(out, tables[l][1] + 2 * by[l].size(), static_cast<std::uint32_t>(out.size()));
  }
  // set16 keeps only 16 bits, so offsets written above hold only if the whole section, whose end
  // is itself stored as an offset, passes this test.
  if (out.size() > 0xffff) return error = "the rules pass 64 KiB", false;
  out[0] = static_cast<std::uint8_t>(by[0].size());
  set16(out, 1, tables[0][0]);
  set16(out, 3, tables[0][1]);
  out[5] = static_cast<std::uint8_t>(by[1].size());
  set16(out, 6, tables[1][0]);
  set16(out, 8, tables[1][1]);
  out[10] = static_cast<std::uint8_t>(sizeof tag_list - 1);
  set16(out, 11, pos_list);
  return true;
}

bool txtcn_poly_build(const std::string& path, std::vector<std::uint8_t>& out, std::string& error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return error = "missing input: " + path, false;
  std::ostringstream s;
  // An empty file inserts nothing and so yields a section without keys, not an error.
  s << f.rdbuf();
  return txtcn_poly_bytes(s.str(), out, error);
}

}  // namespace feres
