/*
 * Turns decision trees written as s-expressions into the packed bytes of a tree section. Text goes
 * through read_sexp into nested lists, and to_tree makes a source_tree of them.
 * convert_letter_tree or convert_stress_tree then maps its textual questions to numbered features
 * and byte values, and tree_section_bytes writes the result behind its descriptors.
 * walk_source_tree answers straight from the source form. A parse or conversion that fails returns
 * false with the reason in error and can leave its output partly filled.
 */
#include "tools/feres/enlts.h"

#include <cctype>
#include <sstream>

#include "engine/text/normalise/en_lts.h"

namespace feres {

namespace {

// A ';' comment is skipped up to its newline, which the next turn takes as whitespace, so comments
// and blank lines in any mix go in one call.
void skip_space(std::string_view t, std::size_t& p) {
  while (p < t.size()) {
    if (std::isspace(static_cast<unsigned char>(t[p])) != 0) {
      ++p;
    } else if (t[p] == ';') {
      while (p < t.size() && t[p] != '\n') ++p;
    } else {
      break;
    }
  }
}

// A generic s-expression.
struct sexp {
  std::string_view atom;  // a view into the text being read
  std::vector<sexp> list;
  bool is_list = false;
};

bool read_sexp(std::string_view t, std::size_t& p, sexp& out, std::string& error, int depth = 0) {
  skip_space(t, p);
  if (p >= t.size()) {
    error = "unexpected end of tree text";
    return false;
  }
  // Each nested list costs a level of recursion, so the limit turns runaway nesting into an error
  // instead of unbounded stack use.
  if (depth > 2000) {
    error = "tree nested too deeply";
    return false;
  }
  if (t[p] == '(') {
    ++p;
    out.is_list = true;
    for (;;) {
      skip_space(t, p);
      if (p >= t.size()) {
        error = "unclosed list in tree text";
        return false;
      }
      if (t[p] == ')') {
        ++p;
        return true;
      }
      // The element is filled in place; the reference stays good because the nested call grows the
      // element's own list and not this one.
      out.list.emplace_back();
      if (!read_sexp(t, p, out.list.back(), error, depth + 1)) return false;
    }
  }
  if (t[p] == ')') {
    error = "unexpected ')' in tree text";
    return false;
  }
  // An atom has at least one character, since whitespace, ';' and parentheses were dealt with
  // above. A ';' inside it does not end it.
  const std::size_t s = p;
  while (p < t.size() && t[p] != '(' && t[p] != ')' && std::isspace(static_cast<unsigned char>(t[p])) == 0) ++p;
  out.atom = t.substr(s, p - s);
  return true;
}

// Tells questions from leaves by shape alone: three elements with a head of the form (FEATURE is
// VALUE) make a question, any other non-empty list is tried as a leaf. ((p.name is a) (x) (y))
// gives feature p.name, value a, and leaves x for yes and y for no.
bool to_tree(const sexp& e, source_tree& out, std::string& error) {
  if (!e.is_list || e.list.empty()) {
    error = "a tree node is not a list";
    return false;
  }
  const sexp& head = e.list[0];
  if (e.list.size() == 3 && head.is_list && head.list.size() == 3 && !head.list[1].is_list &&
      head.list[1].atom == "is") {
    out.feature = std::string(head.list[0].atom);
    out.value = std::string(head.list[2].atom);
    out.yes = std::make_unique<source_tree>();
    out.no = std::make_unique<source_tree>();
    return to_tree(e.list[1], *out.yes, error) && to_tree(e.list[2], *out.no, error);
  }
  // A leaf: its answer is the last atom ((((ph p) ... ANSWER)) in the letter-to-sound rules).
  if (e.list.size() == 1 && e.list[0].is_list) return to_tree(e.list[0], out, error);
  // Single-element wrappers are gone by now, so ((ah 0.7) (eh 0.3) ah) answers ah and the elements
  // before it are ignored.
  const sexp& last = e.list.back();
  if (last.is_list) {
    error = "a leaf without an answer";
    return false;
  }
  out.answer = std::string(last.atom);
  return true;
}

// Keeps empty pieces and returns at least one: an empty string gives a single empty piece.
std::vector<std::string> split(const std::string& s, char c) {
  std::vector<std::string> out;
  std::string cur;
  for (char ch : s) {
    if (ch == c) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  out.push_back(cur);
  return out;
}

int letter_feature(const std::string& name) {
  static const char* const names[6] = {"p.p.p.name", "p.p.name", "p.name", "n.name", "n.n.name", "n.n.n.name"};
  for (int k = 0; k < 6; ++k)
    if (name == names[k]) return k + 1;
  return -1;
}

// Letters map to 0-25 and both outside marks to 26, so a caller that must tell '#' from '0' has to
// look at the text itself.
int letter_value(const std::string& v) {
  if (v == "#" || v == "0") return 26;
  if (v.size() == 1 && v[0] >= 'a' && v[0] <= 'z') return v[0] - 'a';
  return -1;
}

struct writer {
  std::vector<std::uint8_t> bytes;
  bool too_big = false;

  void target_at(std::size_t at, std::size_t pos) {
    // A high byte of 0xC0 or more marks an answer held in place of a target, so positions must
    // stay below 49152 (0xC000): 49151 is written BF FF, while the next would read as answer 0.
    // The flag lets emit run on; tree_section_bytes checks it at the end.
    if (pos >= 192u * 256u) too_big = true;
    bytes[at] = static_cast<std::uint8_t>(pos >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(pos & 0xff);
  }
  // Question 3 with value 5, yes answer 1 and no answer 2 comes out as 03 01 05 C1 00 E2. Question
  // bytes are at most 31, so a leaf's 0xE0 bits cannot be mistaken for one.
  void emit(const tree_node& n) {
    if (n.question < 0) {
      bytes.push_back(static_cast<std::uint8_t>(0xE0 | (n.answer & 31)));
      return;
    }
    // Value list node: question, count, values, target of "yes"; "no" follows in place. A guard
    // comes first: its match jumps to "no".
    std::size_t guard_at = 0;
    if (n.guard >= 0) {
      bytes.push_back(static_cast<std::uint8_t>(n.guard & 31));
      bytes.push_back(1);
      bytes.push_back(26);
      guard_at = bytes.size();
      bytes.push_back(0);
      bytes.push_back(0);
    }
    bytes.push_back(static_cast<std::uint8_t>(n.question & 31));
    bytes.push_back(static_cast<std::uint8_t>(n.values.size()));
    bytes.insert(bytes.end(), n.values.begin(), n.values.end());
    const std::size_t at = bytes.size();
    bytes.push_back(0);
    bytes.push_back(0);
    if (n.guard >= 0) {
      // A leaf's answer fits in the guard's target, though emit still writes that leaf below for
      // the fall-through. Otherwise the target is the current end, where the no subtree is about
      // to start, so this has to come before emit(*n.no).
      if (n.no->question < 0) {
        bytes[guard_at] = static_cast<std::uint8_t>(0xC0 | (n.no->answer & 31));
        bytes[guard_at + 1] = 0;
      } else {
        target_at(guard_at, bytes.size());
      }
    }
    emit(*n.no);
    // Where the yes subtree starts depends on the length of the no subtree, so its target is
    // filled in only after that is written.
    if (n.yes->question < 0) {
      bytes[at] = static_cast<std::uint8_t>(0xC0 | (n.yes->answer & 31));
      bytes[at + 1] = 0;
    } else {
      target_at(at, bytes.size());
      emit(*n.yes);
    }
  }
};

}  // namespace

// Targets count from the root's first byte, not from the start of out, which is why the nodes are
// written to a buffer of their own. Twelve descriptors put 8 + 48 = 56 bytes before the root. If
// the tree is too big, out is left with that header alone.
bool tree_section_bytes(const tree_node& root, const std::vector<std::uint32_t>& descriptors,
                        std::vector<std::uint8_t>& out, std::string& error) {
  auto put32 = [&](std::uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  };
  out.clear();
  put32(0);
  put32(static_cast<std::uint32_t>(descriptors.size()));
  for (std::uint32_t d : descriptors) put32(d);
  writer w;
  w.emit(root);
  if (w.too_big) {
    error = "decision tree too big to address";
    return false;
  }
  out.insert(out.end(), w.bytes.begin(), w.bytes.end());
  return true;
}

bool parse_source_tree(std::string_view text, std::size_t& pos, source_tree& out, std::string& error) {
  sexp e;
  return read_sexp(text, pos, e, error) && to_tree(e, out, error);
}

bool read_lts_rules(std::string_view text, std::map<char, source_tree>& out, std::string& error) {
  std::size_t p = text.find("'(");
  if (p == std::string_view::npos) {
    error = "no rule list in the letter-to-sound rules";
    return false;
  }
  ++p;
  sexp all;
  if (!read_sexp(text, p, all, error)) return false;
  for (const sexp& e : all.list) {
    // Entries that are not a pair of one lower-case letter and a tree are passed over silently;
    // the count of 26 below catches a letter lost that way.
    if (!e.is_list || e.list.size() != 2 || e.list[0].is_list) continue;
    const std::string name(e.list[0].atom);
    if (name.size() != 1 || name[0] < 'a' || name[0] > 'z') continue;
    if (!to_tree(e.list[1], out[name[0]], error)) {
      error = "letter " + name + ": " + error;
      return false;
    }
  }
  if (out.size() != 26) {
    error = "the letter-to-sound rules lack a letter's tree";
    return false;
  }
  return true;
}

int lts_leaf_class(char letter, const std::string& answer, std::vector<std::string>* notes) {
  // The leaf's phones without stress digits; _epsilon_ is silent.
  std::vector<std::string> phones;
  if (answer == "_epsilon_") {
    phones.push_back("0");
  } else {
    for (std::string ph : split(answer, '-')) {
      while (!ph.empty() && std::isdigit(static_cast<unsigned char>(ph.back())) != 0) ph.pop_back();
      phones.push_back(ph);
    }
  }
  const std::vector<std::string> classes = split(en_lts_class_text(letter - 'a'), '|');
  int best = 0;
  int best_score = -1;
  for (std::size_t c = 0; c < classes.size(); ++c) {
    const std::vector<std::string> cp = split(classes[c], ' ');
    if (cp == phones) return static_cast<int>(c);
    int score = 0;
    // A match in first place scores 2 and in second place 1. For the phones y uw, a class y ah
    // scores 2 and a class ah uw scores 1, so y ah is taken; on a tie the earlier class stays.
    for (std::size_t k = 0; k < cp.size() && k < phones.size(); ++k) score += cp[k] == phones[k] ? 2 - static_cast<int>(k) : 0;
    if (score > best_score) {
      best_score = score;
      best = static_cast<int>(c);
    }
  }
  if (notes != nullptr) notes->push_back(std::string(1, letter) + ": " + answer + " taken as " + classes[best]);
  return best;
}

bool convert_letter_tree(char letter, const source_tree& src, tree_node& out, std::vector<std::string>* notes,
                         std::string& error) {
  if (src.feature.empty()) {
    out.answer = static_cast<std::uint8_t>(lts_leaf_class(letter, src.answer, notes));
    return true;
  }
  const int f = letter_feature(src.feature);
  const int v = letter_value(src.value);
  if (f < 0 || v < 0) {
    error = std::string("letter ") + letter + ": question " + src.feature + " is " + src.value + " cannot be held";
    return false;
  }
  // Outside the word both '#' (next to it) and '0' (further out) are 26: the feature one step
  // nearer the letter tells them apart.
  const bool before = f <= 3;
  const int nearer = before ? f + 1 : f - 1;  // features 3 and 4 are next to the letter
  const bool adjacent = f == 3 || f == 4;
  if (src.value == "0" || src.value == "#") {
    // The place next to the letter is at most one step outside the word, so it can be '#' but not
    // '0'. The question could only say no, and the node is replaced by its no branch.
    if (adjacent && src.value == "0") return convert_letter_tree(letter, *src.no, out, notes, error);
    if (src.value == "0") {
      out.question = nearer;  // '0' at this place: the nearer place is already outside
    } else {
      out.question = f;
      // n.n.name is # becomes question 5 with guard 4. In cat at the a, feature 5 is 26 and
      // feature 4 is t, so the answer is yes; at the t both are 26 and the guard leads to no.
      if (!adjacent) out.guard = nearer;  // '#': outside here, but not at the nearer place
    }
    out.values = {26};
  } else {
    out.question = f;
    out.values = {static_cast<std::uint8_t>(v)};
  }
  out.yes = std::make_unique<tree_node>();
  out.no = std::make_unique<tree_node>();
  return convert_letter_tree(letter, *src.yes, *out.yes, notes, error) &&
         convert_letter_tree(letter, *src.no, *out.no, notes, error);
}

bool convert_stress_tree(const source_tree& src, tree_node& out, std::string& error) {
  auto number = [](const std::string& s, int lo, int hi) {
    // At most three digits keeps stoi from overflowing, and the digit check rules out signs, so -1
    // is free to mean a bad number.
    if (s.empty() || s.size() > 3) return -1;
    for (char c : s)
      if (std::isdigit(static_cast<unsigned char>(c)) == 0) return -1;
    const int v = std::stoi(s);
    return v >= lo && v <= hi ? v : -1;
  };
  if (src.feature.empty()) {
    const int c = number(src.answer, 0, 2);
    if (c < 0) {
      error = "stress class must be 0, 1 or 2: " + src.answer;
      return false;
    }
    out.answer = static_cast<std::uint8_t>(c);
    return true;
  }
  // The bound of 20 matches the 21 entries of stress_tree_descriptors; f21 or a bare f gives -1.
  const int f = src.feature.size() > 1 && src.feature[0] == 'f' ? number(src.feature.substr(1), 0, 20) : -1;
  const int v = number(src.value, 0, 255);
  if (f < 0 || v < 0) {
    error = "stress question not understood: " + src.feature + " is " + src.value;
    return false;
  }
  out.question = f;
  out.values = {static_cast<std::uint8_t>(v)};
  out.yes = std::make_unique<tree_node>();
  out.no = std::make_unique<tree_node>();
  return convert_stress_tree(*src.yes, *out.yes, error) && convert_stress_tree(*src.no, *out.no, error);
}

std::string walk_source_tree(const source_tree& src, std::string_view word, int i) {
  const source_tree* n = &src;
  while (!n->feature.empty()) {
    const int f = letter_feature(n->feature);
    static const int offsets[7] = {0, -3, -2, -1, 1, 2, 3};
    // For cat at i = 0, p.name looks at -1 and sees '#', while p.p.name looks at -2 and sees '0'.
    const int k = i + (f > 0 ? offsets[f] : 0);
    const int len = static_cast<int>(word.size());
    // The word is padded with '#' on each side and '0' beyond.
    const std::string v = k >= 0 && k < len ? std::string(1, word[k]) : (k == -1 || k == len) ? "#" : "0";
    const bool match = v == n->value;
    n = match ? n->yes.get() : n->no.get();
  }
  return n->answer;
}

// Indexed by feature number. The 27 values of a letter feature are 0-25 for a-z and 26 for outside
// the word.
std::vector<std::uint32_t> letter_tree_descriptors() {
  return {27, 27, 27, 27, 27, 27, 27, 27, 256, 256, 256, 256};
}

std::vector<std::uint32_t> stress_tree_descriptors() {
  std::vector<std::uint32_t> d(21, 256);
  d[0] = 21;
  d[19] = 4;
  d[20] = 4;
  return d;
}

}  // namespace feres
