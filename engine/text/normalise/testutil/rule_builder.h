#pragma once
// Builds rule sections for tests: nodes with their tests, values or string patterns, priorities,
// action programs and children, laid out as the interpreter reads them.
#include <cstdint>
#include <string>
#include <vector>

namespace fe_test {

struct rule_node {
  int position = 0;  // token position (0 = first live token)
  int condition = 0;
  int op = 0;
  int value = -1;          // a number value, or -1
  std::string pattern;     // a string pattern (conditions 8-12)
  int priority = 0;        // with a program
  std::string program;     // opcode bytes; empty = no action
  std::vector<rule_node> children;
  int child_offset = -1;   // forces the stored child offset (damaged trees)
};

class rule_section {
 public:
  static std::vector<std::uint8_t> build(const std::vector<rule_node>& roots, int version = 2) {
    rule_section b;
    b.out = {static_cast<std::uint8_t>(version), static_cast<std::uint8_t>(version >> 8), 0, 0,
             static_cast<std::uint8_t>(roots.size())};
    b.place(roots);
    for (const auto& f : b.fixups) {
      const std::size_t at = b.out.size();
      b.out.push_back(static_cast<std::uint8_t>(f.bytes.size()));
      b.out.insert(b.out.end(), f.bytes.begin(), f.bytes.end());
      b.out[f.where] = static_cast<std::uint8_t>(at);
      b.out[f.where + 1] = static_cast<std::uint8_t>(at >> 8);
    }
    return b.out;
  }

 private:
  struct fixup {
    std::size_t where;
    std::string bytes;
  };
  std::vector<std::uint8_t> out;
  std::vector<fixup> fixups;

  void u16(std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  // Lays out siblings one after another, then each one's children.
  void place(const std::vector<rule_node>& nodes) {
    std::vector<std::size_t> child_fields;
    for (const auto& n : nodes) {
      out.push_back(static_cast<std::uint8_t>(((n.position + 1) << 4) | n.condition));
      const bool kids = !n.children.empty() || n.child_offset >= 0;
      const bool value = n.value >= 0 || !n.pattern.empty();
      const bool action = !n.program.empty();
      out.push_back(static_cast<std::uint8_t>((n.op << 4) | (kids ? 8 : 0) | (value ? 4 : 0) | (action ? 2 : 0)));
      out.push_back(0);
      if (kids) {
        out.push_back(static_cast<std::uint8_t>(n.child_offset >= 0 ? 1 : n.children.size()));
        child_fields.push_back(out.size());
        u16(n.child_offset >= 0 ? static_cast<std::uint32_t>(n.child_offset) : 0);
      } else {
        child_fields.push_back(0);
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
      const std::size_t at = out.size();
      out[child_fields[i]] = static_cast<std::uint8_t>(at);
      out[child_fields[i] + 1] = static_cast<std::uint8_t>(at >> 8);
      place(nodes[i].children);
    }
  }
};

}  // namespace fe_test
