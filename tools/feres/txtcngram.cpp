/*
 * Compiles rule lines into a prefix tree of letters and writes it as a flat section. Each line
 * adds a path of single letters, and its last node receives the packed result. Then place gives
 * each node its offset and write_list fills in the bytes; both passes must agree on part_size and
 * on the order of a part, result word first and child entries after it.
 */
#include "tools/feres/txtcngram.h"

#include <fstream>
#include <memory>
#include <sstream>

#include "engine/text/txtfe/cn_pos.h"

namespace feres {
namespace {

struct node {
  char letter = 0;
  bool result = false;
  std::uint32_t rule = 0;
  std::vector<std::unique_ptr<node>> children;
  std::uint32_t part = 0;  // offset of its child part
};

// Finds or adds the child; children keep the order in which the rules first name them. Holding
// them by unique_ptr keeps returned pointers valid when the vector grows.
node* child_of(node& n, char letter) {
  for (auto& c : n.children)
    if (c->letter == letter) return c.get();
  n.children.push_back(std::make_unique<node>());
  n.children.back()->letter = letter;
  return n.children.back().get();
}

// A node with a result and two children takes 4 + 8 = 12 bytes.
std::uint32_t part_size(const node& n) { return (n.result ? 4u : 0u) + 4u * static_cast<std::uint32_t>(n.children.size()); }

// Child parts laid out depth first after the root list.
void place(node& n, std::uint32_t& at) {
  for (auto& c : n.children) {
    if (c->result || !c->children.empty()) {
      // The part is reserved before descending, so a node's own entries stay together and its
      // descendants' parts come after them.
      c->part = at;
      at += part_size(*c);
    }
    place(*c, at);
  }
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::uint32_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

void write_list(const node& n, std::vector<std::uint8_t>& out, std::uint32_t at) {
  for (const auto& c : n.children) {
    // One entry: the letter in bits 0-7, the child count in 8-14, the result flag in bit 15 and
    // the part's offset in the upper 16 bits, which limits the section to 64 KiB.
    put32(out, at, static_cast<std::uint32_t>(static_cast<std::uint8_t>(c->letter)) |
                       static_cast<std::uint32_t>(c->children.size()) << 8 | (c->result ? 0x8000u : 0u) | c->part << 16);
    at += 4;
    if (c->result || !c->children.empty()) {
      std::uint32_t p = c->part;
      if (c->result) {
        put32(out, p, c->rule);
        p += 4;
      }
      write_list(*c, out, p);
    }
  }
}

}  // namespace

bool txtcn_grammar_bytes(const std::string& text, std::vector<std::uint8_t>& out, std::string& error) {
  node root;
  std::istringstream in(text);
  std::string line;
  int line_no = 0;
  while (std::getline(in, line)) {
    ++line_no;
    const std::size_t arrow = line.find("->");
    std::istringstream words(line);
    std::string first;
    if (!(words >> first) || first[0] == '#') continue;
    // The comma expression stores the message and yields false, so a caller can return it
    // directly.
    auto fail = [&](const std::string& what) { return error = "line " + std::to_string(line_no) + ": " + what, false; };
    if (arrow == std::string::npos) return fail("a rule needs '->'");
    std::istringstream path(line.substr(0, arrow)), result(line.substr(arrow + 2));
    std::string letter, tag;
    int position = 0, count = 0, threshold = 0;
    if (!(result >> tag >> position >> count >> threshold) || tag.size() != 1 || position < 1 || position > 15 ||
        count < 1 || count > 15 || threshold < 0 || threshold > 0xffff)
      return fail("the result is a tag, a position 1-15, a count 1-15 and a threshold");
    // A tag is valid if its code maps back to the same letter; "-" skips that test and takes code
    // 0.
    const std::uint8_t code = tag == "-" ? 0 : txtfe::fe_cn_pos_code(static_cast<std::uint8_t>(tag[0]));
    if (tag != "-" && txtfe::fe_cn_pos_letter(code) != static_cast<std::uint8_t>(tag[0])) return fail("not a tag letter");
    node* n = &root;
    int depth = 0;
    while (path >> letter) {
      if (letter.size() != 1) return fail("a letter a step");
      n = child_of(*n, letter[0]);
      if (n->children.size() > 127) return fail("more than 127 children");
      ++depth;
    }
    if (depth == 0 || depth > 16) return fail("a path of 1 to 16 letters");
    if (n->result) return fail("a path written twice");
    n->result = true;
    // Threshold in bits 0-15, tag code in 16-23, position in 24-27 and count in 28-31. The result
    // "- 1 5 210" packs to 0x510000d2.
    n->rule = static_cast<std::uint32_t>(threshold) | static_cast<std::uint32_t>(code) << 16 |
              static_cast<std::uint32_t>(position | count << 4) << 24;
  }
  // Parts begin after the 4-byte head and the root list: with 3 first letters, at byte 16.
  std::uint32_t at = 4 + 4 * static_cast<std::uint32_t>(root.children.size());
  place(root, at);
  if (at > 0xffff) return error = "the grammar passes 64 KiB", false;
  out.assign(at, 0);
  out[2] = static_cast<std::uint8_t>(root.children.size());
  out[3] = static_cast<std::uint8_t>(root.children.size() >> 8);
  write_list(root, out, 4);
  return true;
}

bool txtcn_grammar_build(const std::string& path, std::vector<std::uint8_t>& out, std::string& error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return error = "missing input: " + path, false;
  std::ostringstream s;
  s << f.rdbuf();
  return txtcn_grammar_bytes(s.str(), out, error);
}

}  // namespace feres
