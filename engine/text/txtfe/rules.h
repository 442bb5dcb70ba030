#pragma once
// The rule engine of Chinese windows: a tree of conditions on the segments at the head of the
// segment window (type, length, value, text against strings, unit and month names), read from the
// rule section of the current user mode; the matching node of the highest priority (the first on
// a tie) names an action program, whose instructions emit items built from the segments or from
// literal text through the dispatcher, and the window advances by the segments the rule covers.
//
// Section (offsets from its start): 4 bytes not read, u8 top-level node count, nodes from 5.
// Node: u8 (segment index + 1) << 4 | condition, u8 operator << 4 | bit 3 children | bit 2 operand
// | bit 1 action, u8 0, [u8 child count, u16 first child], [u16 operand: a number or the offset of
// a length byte and its bytes], [u8 priority, u16 program offset]. A program: a length byte, then
// instructions whose high nibble is the opcode and low nibble its operand.
#include <cstdint>

#include "engine/text/txtfe/heap.h"
#include "engine/text/txtfe/resource.h"
#include "engine/text/txtfe/window.h"

namespace txtfe {

// The rule sections of user modes 0 to 2 (mode 3 reads mode 0's).
extern const fe_id fe_rule_section_ids[3];

struct fe_rule_state {
  fe_stream* stream;   // the rule section of the current user mode, null when the file has none
  std::uint8_t count;  // top-level nodes
  // The match state of the last run.
  std::uint8_t best_priority;
  std::uint8_t covered;  // segments the best rule covers
  std::uint16_t best_action;
  const std::uint8_t* reading;  // the reading of the last month lookup (or accepted unit lookup)
  std::uint8_t reading_length;
  const std::uint8_t* candidate;  // the reading of the last unit lookup, taken on acceptance
  std::uint8_t candidate_length;
  std::uint32_t visits;  // nodes visited by the current run (a damaged tree cannot loop)
};

// Reads the section's head (the top-level node count); false when the read failed.
bool fe_rules_open(fe_rule_state* rules, fe_stream* stream, fe_context* context);

// Clears the match state (the unit candidate stays) and matches every top-level node.
void fe_rules_run(fe_rule_state* rules, fe_window* window, fe_context* context);
// Matches one node at the offset and its children; answers the node's size (0 when the context
// failed).
std::uint32_t fe_rule_match(fe_context* context, fe_rule_state* rules, fe_window* window, std::uint32_t offset,
                            int highest, int depth);
// Runs the action program of the best match (read from the section into a low-end buffer) and
// answers the segments consumed: the covered count, or 1 with the head segment's own item when no
// rule covers a segment (a rule set that leaves the window as it is would never advance).
int fe_rules_act(fe_rule_state* rules, fe_window* window, fe_context* context);

// The condition tests (type 8 to 12 strings, 13 and 14 numbers), exposed for the tests.
bool fe_rule_string_test(int op, const std::uint8_t* pattern, int pattern_length, const std::uint8_t* text,
                         int text_length);
bool fe_rule_number_test(int op, std::uint16_t value, std::uint16_t operand);
// The reading (GBK) of a month name or a unit abbreviation, null when the text is none.
const char* fe_rule_month(const std::uint8_t* text, int length);
const char* fe_rule_unit(const std::uint8_t* text, int length);

}  // namespace txtfe
