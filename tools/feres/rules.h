#pragma once
// Rule sections of the front end and the compiler of their text form.
//
// Section: u16 version (2), u16 0, u8 root count, then the nodes: u8 test (high nibble token
// position + 1, low nibble condition), u8 flags (bit 3 children, bit 2 value, bit 1 action, high
// nibble operator), u8 0, [u8 child count, u16 first child], [u16 value or pattern offset],
// [u8 priority, u16 action offset]; siblings lie one after another; patterns and programs are a
// length byte and their bytes, after the nodes.
//
// Text form (UTF-8; strings are written in code page 936), one rule a line, '#' a comment:
//   language cn|en                                   chooses the opcode names (first item)
//   PRIORITY | TEST TEST ... | OP OP ...
// TEST is P:C (token position, condition) or P:C:OPERATOR:VALUE with VALUE a number or a
// "string". Rules whose leading tests are equal share those nodes, children in file order.
// OP is a name with arguments after ':' — a token position, a "text", or positions a,b,c:
//   cn: text say letters spell digits year value join symbol saysym special tail pause state
// (the paper-text front end's rule sets: no condition 15 and no "state")
//   en: text word say digits value join symbol saysym special pause state ordinal year month spell
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace feres {

struct rule_node {
  int position = 0;
  int condition = 0;
  int op = 0;
  int value = -1;         // a number value, or -1
  std::string pattern;    // a string pattern (bytes as stored)
  int priority = 0;       // with a program
  std::string program;    // opcode bytes; empty = no action
  std::vector<rule_node> children;
  int child_offset = -1;  // a stored child offset given as is (damaged trees in tests)
};

std::vector<std::uint8_t> rule_section_bytes(const std::vector<rule_node>& roots, int version = 2);

struct rules_result {
  bool ok = false;
  std::string error;  // "NAME:LINE: what"
  std::vector<std::uint8_t> bytes;
};
// With `txtfe` (the paper-text front end's rule sets), condition 15 and the "state" action, which
// that front end does not have, are refused; the bytes are otherwise the same.
rules_result compile_rules(std::string_view text, const std::string& name, bool txtfe = false);

// A UTF-8 text in code page 936 through the system's converter; ok false when it does not convert.
std::string to_gbk(const std::string& utf8, bool& ok);

}  // namespace feres
