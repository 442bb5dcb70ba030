/*
 * Compiles rule lines into a binary tree section in two stages. compile_rules checks each line,
 * encodes its actions as a byte program and merges its tests into a tree of rule_node, so that
 * rules with equal leading tests share nodes. rule_section_bytes then lets the writer lay out the
 * nodes and afterwards appends the patterns and programs, filling in their offsets. Offsets count
 * from the start of the section and are 16 bits wide, which is why the total size is checked at
 * the end.
 */
#include "tools/feres/rules.h"

#include <iconv.h>

#include <sstream>

namespace feres {
namespace {

// A 16-bit field at `where` that must receive the offset of `bytes`, known only once the whole
// tree has been laid out.
struct fixup {
  std::size_t where;
  std::string bytes;
};

struct writer {
  std::vector<std::uint8_t> out;
  std::vector<fixup> fixups;

  void u16(std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  // Overwrites a 16-bit field already reserved in out, low byte first; a value above 65535 loses
  // its upper bits here.
  void patch(std::size_t where, std::size_t value) {
    out[where] = static_cast<std::uint8_t>(value);
    out[where + 1] = static_cast<std::uint8_t>(value >> 8);
  }
  // Siblings one after another, then each one's children.
  void place(const std::vector<rule_node>& nodes) {
    // One slot per node, in step with `nodes`, so the second loop can find the field to patch; 0
    // stands for a node without a child field.
    std::vector<std::size_t> child_fields;
    for (const auto& n : nodes) {
      // The position is stored plus one, so test 1:3 becomes 0x23, and 14 is the highest position
      // that still fits the nibble.
      out.push_back(static_cast<std::uint8_t>(((n.position + 1) << 4) | n.condition));
      const bool kids = !n.children.empty() || n.child_offset >= 0;
      const bool value = n.value >= 0 || !n.pattern.empty();
      const bool action = !n.program.empty();
      // The flags tell which optional fields follow, so they must agree with the three blocks
      // below. Operator 2 with children and a value but no action gives 0x2c.
      out.push_back(static_cast<std::uint8_t>((n.op << 4) | (kids ? 8 : 0) | (value ? 4 : 0) | (action ? 2 : 0)));
      out.push_back(0);
      child_fields.push_back(0);
      if (kids) {
        // A given child_offset is written as it stands with a count of 1, and the node's own
        // children are then not laid out.
        out.push_back(static_cast<std::uint8_t>(n.child_offset >= 0 ? 1 : n.children.size()));
        child_fields.back() = out.size();
        u16(n.child_offset >= 0 ? static_cast<std::uint32_t>(n.child_offset) : 0);
      }
      if (value) {
        if (!n.pattern.empty()) fixups.push_back({out.size(), n.pattern});
        u16(n.pattern.empty() ? static_cast<std::uint32_t>(n.value) : 0);
      }
      if (action) {
        out.push_back(static_cast<std::uint8_t>(n.priority));
        fixups.push_back({out.size(), n.program});
        u16(0);
      }
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      if (nodes[i].children.empty() || nodes[i].child_offset >= 0) continue;
      // The children start at the current end of out. Patching must come before the recursive
      // call, which makes out grow.
      patch(child_fields[i], out.size());
      place(nodes[i].children);
    }
  }
};

// Splits on blanks outside double quotes.
std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false;
  for (char c : s) {
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == ' ' || c == '\t')) {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// Splits on ':' outside double quotes.
std::vector<std::string> fields(const std::string& s) {
  std::vector<std::string> out(1);
  bool quoted = false;
  for (char c : s) {
    if (c == '"') quoted = !quoted;
    if (!quoted && c == ':') out.emplace_back();
    else out.back() += c;
  }
  return out;
}

// Accepts plain decimal digits only, from 0 to limit. The length cap of 6 keeps the sum far from
// int overflow, but also refuses longer zero-padded numbers. On failure v may already have been
// changed.
bool number(const std::string& s, int limit, int& v) {
  if (s.empty() || s.size() > 6) return false;
  v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  return v <= limit;
}

// Strips the outer quotes and converts the rest to the stored code page. An empty pair of quotes
// is accepted, so callers that need text must check for it themselves.
bool quoted(const std::string& s, std::string& out) {
  if (s.size() < 2 || s.front() != '"' || s.back() != '"') return false;
  bool ok = false;
  out = to_gbk(s.substr(1, s.size() - 2), ok);
  return ok;
}

// The index of a name is its opcode, the high nibble of the action byte, so the order is part of
// the format. The same name can differ by language: say is 1 here and 2 in en_ops.
const char* const cn_ops[] = {"text", "say", "letters", "spell", "digits", "year", "value",
                              "join", "symbol", "saysym", "special", "tail", "pause", "state"};
const char* const en_ops[] = {"text", "word", "say", "digits", "value", "join", "symbol", "saysym",
                              "special", "pause", "state", "ordinal", "year", "month", "spell"};

}  // namespace

std::string to_gbk(const std::string& utf8, bool& ok) {
  iconv_t cd = iconv_open("GBK", "UTF-8");
  // GBK needs at most two bytes a character, so twice the input length cannot run out of room.
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  char* op = out.data();
  std::size_t il = utf8.size();
  std::size_t ol = out.size();
  ok = iconv(cd, &in, &il, &op, &ol) != static_cast<std::size_t>(-1);
  iconv_close(cd);
  // iconv lowers ol by what it wrote, so this cuts the buffer to the converted bytes; after bad
  // input that is only the part before the error.
  out.resize(out.size() - ol);
  return out;
}

std::vector<std::uint8_t> rule_section_bytes(const std::vector<rule_node>& roots, int version) {
  writer w;
  // The count at offset 4 is a single byte, which is why compile_rules allows at most 255 nodes on
  // a level.
  w.out = {static_cast<std::uint8_t>(version), static_cast<std::uint8_t>(version >> 8), 0, 0,
           static_cast<std::uint8_t>(roots.size())};
  w.place(roots);
  // Strings go in only after all nodes, so siblings stay next to each other. Equal strings are not
  // shared; each fixup gets its own copy behind a length byte.
  for (const auto& f : w.fixups) {
    const std::size_t at = w.out.size();
    w.out.push_back(static_cast<std::uint8_t>(f.bytes.size()));
    w.out.insert(w.out.end(), f.bytes.begin(), f.bytes.end());
    w.patch(f.where, at);
  }
  return w.out;
}

rules_result compile_rules(std::string_view text, const std::string& name, bool txtfe) {
  rules_result r;
  std::vector<rule_node> roots;
  int language = -1;
  std::istringstream in{std::string(text)};
  std::string line;
  int line_no = 0;
  // Returns a copy of r with ok still false and the current line number in the message.
  auto fail = [&](const std::string& what) {
    r.error = name + ":" + std::to_string(line_no) + ": " + what;
    return r;
  };
  while (std::getline(in, line)) {
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto parts = words(line);
    if (parts.empty() || parts[0][0] == '#') continue;
    if (parts[0] == "language") {
      if (parts.size() != 2 || (parts[1] != "cn" && parts[1] != "en")) return fail("language is cn or en");
      // A later language line is allowed and changes the opcode names for the rules after it.
      language = parts[1] == "cn" ? 0 : 1;
      continue;
    }
    if (language < 0) return fail("the language line comes first");
    // PRIORITY | TESTS | OPS
    std::size_t bar1 = 1;
    if (parts.size() < 5 || parts[1] != "|") return fail("expected PRIORITY | TESTS | OPS");
    int priority = 0;
    if (!number(parts[0], 255, priority) || priority == 0) return fail("bad priority: " + parts[0]);
    std::size_t bar2 = bar1 + 1;
    while (bar2 < parts.size() && parts[bar2] != "|") ++bar2;
    // Catches an empty test list, a missing second bar (bar2 then equals the size) and a second
    // bar with nothing after it.
    if (bar2 == bar1 + 1 || bar2 + 1 >= parts.size()) return fail("a rule needs tests and actions");
    std::vector<rule_node> tests;
    for (std::size_t i = bar1 + 1; i < bar2; ++i) {
      const auto f = fields(parts[i]);
      rule_node n;
      // Two fields test the condition alone, leaving the value at -1; four add an operator and a
      // value. The limits follow from the nibbles they are packed into.
      if ((f.size() != 2 && f.size() != 4) || !number(f[0], 14, n.position) || !number(f[1], 15, n.condition))
        return fail("bad test: " + parts[i]);
      if (txtfe && n.condition == 15) return fail("condition 15 is not read by the paper-text front end: " + parts[i]);
      if (f.size() == 4) {
        if (!number(f[2], 15, n.op)) return fail("bad operator: " + parts[i]);
        if (f[3].size() >= 2 && f[3][0] == '"') {
          if (!quoted(f[3], n.pattern) || n.pattern.empty() || n.pattern.size() > 255)
            return fail("bad string: " + parts[i]);
        } else if (!number(f[3], 65535, n.value)) {
          return fail("bad value: " + parts[i]);
        }
      }
      tests.push_back(std::move(n));
    }
    std::string program;
    for (std::size_t i = bar2 + 1; i < parts.size(); ++i) {
      const auto f = fields(parts[i]);
      const char* const* names = language == 0 ? cn_ops : en_ops;
      const int count = language == 0 ? 14 : 15;
      int code = -1;
      for (int k = 0; k < count; ++k)
        if (f[0] == names[k]) code = k;
      if (code < 0) return fail("unknown action: " + f[0]);
      if (txtfe && f[0] == "state") return fail("the paper-text front end has no action state");
      const bool join = f[0] == "join";
      const bool text_arg = f[0] == "say" || f[0] == "saysym" || (language == 0 && f[0] == "spell");
      std::string tail;
      int a = 0;
      if (join) {
        if (f.size() != 2) return fail("join takes positions: " + parts[i]);
        std::stringstream ps(f[1]);
        std::string p;
        while (std::getline(ps, p, ',')) {
          int v = 0;
          if (!number(p, 14, v)) return fail("bad position: " + parts[i]);
          tail += static_cast<char>(v);
        }
        a = static_cast<int>(tail.size());
      } else if (text_arg) {
        if (f.size() != 2 || !quoted(f[1], tail)) return fail("bad text: " + parts[i]);
        // For pairs the argument counts two-byte characters instead of bytes. A Chinese say with 4
        // converted bytes gives a = 2 and the opcode byte 0x12; an English say of "one" gives
        // 0x23.
        const bool pairs = f[0] == "saysym" || (language == 0 && f[0] == "say");
        a = static_cast<int>(pairs ? tail.size() / 2 : tail.size());
        if ((pairs && tail.size() % 2 != 0) || a > 15) return fail("text too long or odd: " + parts[i]);
      } else if (f.size() >= 2) {
        if (!number(f[1], 15, a)) return fail("bad argument: " + parts[i]);
        if (f[0] == "tail") {
          int s = 0;
          if (f.size() != 3 || !number(f[2], 255, s)) return fail("tail takes a position and a count");
          tail += static_cast<char>(s);
        }
      }
      // High nibble opcode, low nibble argument, then any extra bytes. In Chinese rules join:1,2,3
      // becomes 73 01 02 03, and tail:2:3 becomes b2 03.
      program += static_cast<char>((code << 4) | a);
      program += tail;
    }
    if (program.size() > 255) return fail("program too long");
    // Share leading tests with earlier rules.
    std::vector<rule_node>* level = &roots;
    rule_node* node = nullptr;
    // Walks down one level per test, reusing an equal node or adding one at the end. Priority is
    // not compared, as it belongs to the action and not to the test. The pointers stay valid
    // because a push only moves nodes of the current level, and `same` is taken after it.
    for (const auto& t : tests) {
      rule_node* same = nullptr;
      for (auto& n : *level)
        if (n.position == t.position && n.condition == t.condition && n.op == t.op && n.value == t.value &&
            n.pattern == t.pattern)
          same = &n;
      if (same == nullptr) {
        if (level->size() >= 255) return fail("too many rules on one level");
        level->push_back(t);
        same = &level->back();
      }
      node = same;
      level = &node->children;
    }
    // Only the last test's node carries the action. A rule whose tests begin another rule's tests
    // is fine, since one node can hold both an action and children.
    if (!node->program.empty()) return fail("a rule with these tests exists already");
    node->priority = priority;
    node->program = program;
  }
  r.bytes = rule_section_bytes(roots);
  // The check works on the finished bytes; line_no is then the last line read, so the message
  // names that line.
  if (r.bytes.size() > 65535) return fail("the rule section passes 64 KiB");
  r.ok = true;
  return r;
}

}  // namespace feres
