/*
 * Turns a text of rewrite rules into a phone_map and applies it to the phones of one word.
 * read_phone_map loads a file and hands its text to parse_phone_map, which keeps the rules in the
 * order of their lines. map_reading depends on that order, since it stops at the first rule that
 * matches. Contexts are tested on the dictionary phones as given, so a rewrite earlier in the word
 * does not affect a later match.
 */
#include "tools/ltstree/phone_map.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace ltstree {

namespace {

// The stress digit alone marks a vowel: "ah0" is one, while "ah" without its digit counts as a
// consonant here and gets -1 from map_digit.
bool map_vowel(const std::string& p) { return !p.empty() && std::isdigit(static_cast<unsigned char>(p.back())); }
std::string map_base(const std::string& p) { return map_vowel(p) ? p.substr(0, p.size() - 1) : p; }
int map_digit(const std::string& p) { return map_vowel(p) ? p.back() - '0' : -1; }

}  // namespace

// Clears out first and stops at the first bad line, so after a failure out still holds the rules
// of the lines before it.
bool parse_phone_map(const std::string& text, phone_map& out, std::string& error) {
  out.rules.clear();
  std::istringstream in(text);
  std::string line;
  int line_no = 0;
  while (std::getline(in, line)) {
    ++line_no;
    if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    std::string t;
    while (words >> t) w.push_back(t);
    if (w.empty()) continue;
    auto fail = [&](const std::string& what) {
      error = "line " + std::to_string(line_no) + ": " + what;
      return false;
    };
    if (w.size() != 4) return fail("expected FROM STRESS CONTEXT TO");
    phone_rule r;
    r.from = w[0];
    if (w[1] == "*") {
      r.stress = -1;
    } else if (w[1].size() == 1 && w[1][0] >= '0' && w[1][0] <= '2') {
      r.stress = w[1][0] - '0';
    } else {
      return fail("a stress is 0, 1, 2 or *: " + w[1]);
    }
    if (w[2] == "-") {
      r.where = phone_rule::context::any;
    } else if (w[2] == "no-vowel-next") {
      r.where = phone_rule::context::no_vowel_next;
    } else if (w[2] == "r-dropped") {
      r.where = phone_rule::context::r_dropped;
    } else {
      return fail("unknown context: " + w[2]);
    }
    r.to = w[3] == "-" ? std::string() : w[3];
    if (!r.to.empty() && (lts::phone_id(r.to) == 0 || lts::phone_id(r.to) == lts::silent))
      return fail("not a phone of the front end: " + r.to);
    out.rules.push_back(std::move(r));
  }
  return true;
}

bool read_phone_map(const std::string& path, phone_map& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  std::stringstream all;
  all << in.rdbuf();
  if (!parse_phone_map(all.str(), out, error)) {
    error = path + " " + error;
    return false;
  }
  return true;
}

bool map_reading(const phone_map& map, const std::vector<std::string>& phones, reading& out) {
  out = reading{};
  for (std::size_t i = 0; i < phones.size(); ++i) {
    const std::string base = map_base(phones[i]);
    const int d = map_digit(phones[i]);
    const bool vowel_next = i + 1 < phones.size() && map_vowel(phones[i + 1]);
    const bool next_r = i + 1 < phones.size() && phones[i + 1] == "r";
    // For "k aa1 r t" this holds at aa1, because t follows the r; for "k ae1 r ih0" it does not,
    // because ih0 does. An r that ends the word also counts as dropped.
    const bool r_dropped = next_r && !(i + 2 < phones.size() && map_vowel(phones[i + 2]));
    std::string name = base;
    for (const phone_rule& r : map.rules) {
      if (r.from != base || (r.stress >= 0 && r.stress != d)) continue;
      if (r.where == phone_rule::context::no_vowel_next && vowel_next) continue;
      if (r.where == phone_rule::context::r_dropped && !r_dropped) continue;
      name = r.to;
      break;
    }
    if (name.empty()) continue;
    const std::uint8_t id = lts::phone_id(name);
    if (id == 0 || id == lts::silent) return false;
    out.phones.push_back(id);
    // The test is on the mapped phone, so stress keeps one entry for each vowel in out.phones; a
    // vowel that came from a phone without a digit gets 0.
    if (lts::is_vowel(id)) out.stress.push_back(d < 0 ? 0 : d);
  }
  return !out.phones.empty();
}

}  // namespace ltstree
