/*
 * Matches a stored tree of rules against the segments of a window and turns the best match into
 * items for the window's sink. fe_rules_open attaches a section to the state, fe_rules_run walks
 * the tree and leaves the winning action, its coverage and a reading in that state, and
 * fe_rules_act then executes the action's small program, which emits the items. Run must come
 * before act on the same window, because the program names segments by index. With no section or
 * no match the head segment is read by its type.
 */
#include "engine/text/txtfe/rules.h"

#include "engine/framework/log.h"
#include "engine/framework/bytes.h"

namespace txtfe {

const fe_id fe_rule_section_ids[3] = {
    {0x81221afa, 0xa316, 0x40f4, {0x82, 0x6c, 0xf2, 0xae, 0xc8, 0x7f, 0xe8, 0x00}},
    {0x532e318c, 0x3d73, 0x4c63, {0x9d, 0x32, 0x48, 0x32, 0xae, 0x49, 0xc9, 0x3e}},
    {0xda10aa1a, 0xd3ba, 0x4791, {0xa5, 0x1d, 0xc8, 0x83, 0xed, 0x12, 0xb1, 0x60}}};

namespace {

// Nodes deeper than this fail, and a run visits at most rules_visit_limit nodes: the tree comes
// from the resource file, and a damaged one could point a node back at an ancestor.
constexpr int rules_max_depth = 64;
// The depth limit alone does not bound the work, because a node may list up to 255 children and
// the paths multiply.
constexpr std::uint32_t rules_visit_limit = 1u << 16;

// Upper-cased comparison covers both cases of the input, so text must itself be in capitals where
// exact is false. The exact rows keep case apart: m matches its row, M does not.
struct rules_row {
  const char* text;
  bool exact;          // compared as it stands; otherwise upper-cased
  const char* reading;  // GBK
};

// Units after a number.
const rules_row rules_units[34] = {
    {"h", true, "\xd0\xa1\xca\xb1"},                                 // 小时
    {"MMHG", false, "\xba\xc1\xc3\xd7\xb9\xaf"},                     // 毫米汞
    {"CMHG", false, "\xc0\xe5\xc3\xd7\xb9\xaf"},                     // 厘米汞
    {"GALL", false, "\xbc\xd3\xc2\xd8"},                             // 加仑
    {"KGF", false, "\xc7\xa7\xbf\xcb\xc1\xa6"},                      // 千克力
    {"DAL", false, "\xca\xae\xc9\xfd"},                              // 十升
    {"DAG", false, "\xca\xae\xbf\xcb"},                              // 十克
    {"GAM", false, "\xca\xae\xc3\xd7"},                              // 十米
    {"MOL", false, "\xc4\xa6\xb6\xfb"},                              // 摩尔
    {"EV", false, "\xb5\xe7\xd7\xd3\xb7\xfc\xcc\xd8"},               // 电子伏特
    {"HZ", false, "\xba\xd5\xd7\xc8"},                               // 赫兹
    {"CM", false, "\xc0\xe5\xc3\xd7"},                               // 厘米
    {"DM", false, "\xb7\xd6\xc3\xd7"},                               // 分米
    {"KG", false, "\xc7\xa7\xbf\xcb"},                               // 千克
    {"KL", false, "\xc7\xa7\xc9\xfd"},                               // 千升
    {"KM", false, "\xb9\xab\xc0\xef"},                               // 公里
    {"YD", false, "\xc2\xeb"},                                       // 码
    {"MG", false, "\xba\xc1\xbf\xcb"},                               // 毫克
    {"ML", false, "\xba\xc1\xc9\xfd"},                               // 毫升
    {"ATM", false, "\xb1\xea\xd7\xbc\xb4\xf3\xc6\xf8\xd1\xb9"},       // 标准大气压
    {"LUX", false, "\xc0\xd5\xbf\xcb\xcb\xb9"},                      // 勒克斯
    {"CAL", false, "\xbf\xa8"},                                      // 卡
    {"MPA", false, "\xba\xc1\xc5\xc1"},                              // 毫帕
    {"PA", false, "\xc5\xc1\xcb\xb9\xbf\xa8"},                       // 帕斯卡
    {"OZ", false, "\xb0\xbb\xcb\xbe"},                               // 盎司
    {"PT", false, "\xc6\xb7\xcd\xd1"},                               // 品脱
    {"IN", false, "\xd3\xa2\xb4\xe7"},                               // 英寸
    {"FT", false, "\xd3\xa2\xb3\xdf"},                               // 英尺
    {"MM", false, "\xba\xc1\xc3\xd7"},                               // 毫米
    {"KV", false, "\xc7\xa7\xb7\xfc"},                               // 千伏
    {"QT", false, "\xbf\xe4\xcd\xd1"},                               // 夸脱
    {"g", true, "\xbf\xcb"},                                         // 克
    {"m", true, "\xc3\xd7"},                                         // 米
    {"MIN", false, "\xb7\xd6\xd6\xd3"},                              // 分钟
};

// Month names and their three-letter forms, compared upper-cased.
const char* const rules_month_names[24] = {"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE",
                                           "JULY", "AUGUST", "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER",
                                           "JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                           "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
// In the order of both halves of the name table, which is why the lookup takes m % 12: SEP at 20
// gives 8, the ninth reading.
const char* const rules_month_readings[12] = {
    "\xd2\xbb\xd4\xc2",     "\xb6\xfe\xd4\xc2",     "\xc8\xfd\xd4\xc2", "\xcb\xc4\xd4\xc2",
    "\xce\xe5\xd4\xc2",     "\xc1\xf9\xd4\xc2",     "\xc6\xdf\xd4\xc2", "\xb0\xcb\xd4\xc2",
    "\xbe\xc5\xd4\xc2",     "\xca\xae\xd4\xc2",     "\xca\xae\xd2\xbb\xd4\xc2", "\xca\xae\xb6\xfe\xd4\xc2"};

const char* rules_chars(const std::uint8_t* p) { return reinterpret_cast<const char*>(p); }

// Upper-cased like condition 10 (bit 5 of every byte cleared); false for more than 32 bytes.
bool rules_upper(const std::uint8_t* text, int n, std::uint8_t* out) {
  // The limit is the size of the buffers that callers pass. Clearing bit 5 also changes bytes that
  // are no letters, the digit 1 (0x31) becoming 0x11, so a pattern for condition 10 has to be
  // stored in the same form.
  if (n > 32) return false;
  for (int i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(text[i] & 0xDF);
  return true;
}

bool rules_equal(const std::uint8_t* a, int n, const char* b) {
  const int m = static_cast<int>(fe_strlen(b));
  return bytes_compare(rules_chars(a), n, b, m) == 0;
}

std::uint8_t rules_length_of(const char* s) { return static_cast<std::uint8_t>(fe_strlen(s)); }

// The node as read from the section.
struct rules_node {
  std::uint8_t index;  // segment index (255: none)
  std::uint8_t condition;
  std::uint8_t op;
  std::uint8_t children;
  std::uint16_t first_child;
  bool has_operand;
  std::uint16_t operand;
  bool has_action;
  std::uint8_t priority;
  std::uint16_t action;
  // Bytes of this node without its children, 3 to 11; the next sibling starts right after them.
  std::uint32_t size;
};

bool rules_read_node(fe_context* context, fe_rule_state* r, std::uint32_t offset, rules_node* n) {
  std::uint8_t head[11];
  if (fe_read_at(r->stream, context, offset, head, 3) == 0) return false;
  // A high nibble of 0 wraps to 255, an index that fe_rule_match fails as outside a smaller
  // window. The bytes 2A 34 give index 1, condition 10, op 3 and an operand but no children or
  // action, so the size is 5.
  n->index = static_cast<std::uint8_t>((head[0] >> 4) - 1);
  n->condition = head[0] & 0x0F;
  n->op = head[1] >> 4;
  const bool kids = (head[1] & 8) != 0;
  n->has_operand = (head[1] & 4) != 0;
  n->has_action = (head[1] & 2) != 0;
  // The optional groups follow in this fixed order, each present only when its flag is set; all
  // three fill the 11 bytes of head.
  const std::uint32_t extra = (kids ? 3u : 0u) + (n->has_operand ? 2u : 0u) + (n->has_action ? 3u : 0u);
  n->size = 3 + extra;
  if (extra != 0 && fe_read_at(r->stream, context, offset + 3, head + 3, extra) == 0) return false;
  int at = 3;
  n->children = 0;
  n->first_child = 0;
  if (kids) {
    n->children = head[at];
    n->first_child = static_cast<std::uint16_t>(head[at + 1] | head[at + 2] << 8);
    at += 3;
  }
  n->operand = 0;
  if (n->has_operand) {
    n->operand = static_cast<std::uint16_t>(head[at] | head[at + 1] << 8);
    at += 2;
  }
  n->priority = 0;
  n->action = 0;
  if (n->has_action) {
    n->priority = head[at];
    n->action = static_cast<std::uint16_t>(head[at + 1] | head[at + 2] << 8);
  }
  return true;
}

// The operand string: a length byte and its bytes, read into out (255 bytes at most).
bool rules_read_string(fe_context* context, fe_rule_state* r, std::uint16_t offset, std::uint8_t* out, int* n) {
  std::uint8_t length = 0;
  if (fe_read_at(r->stream, context, offset, &length, 1) == 0) return false;
  *n = length;
  return length == 0 || fe_read_at(r->stream, context, offset + 1u, out, length) != 0;
}

// Tests a string condition (8 to 12) of the segment; false on a failed read too (the caller
// looks at the status word).
bool rules_string_condition(fe_context* context, fe_rule_state* r, const rules_node& n, const std::uint8_t* text,
                            int length) {
  if (!n.has_operand) return false;
  std::uint8_t s[256];
  int m = 0;
  if (!rules_read_string(context, r, n.operand, s, &m)) return false;
  switch (n.condition) {
    case 8:
      return fe_rule_string_test(n.op, s, m, text, length);
    case 9:
      return length >= m && fe_rule_string_test(n.op, s, m, text, m);
    case 10: {
      std::uint8_t upper[32];
      return rules_upper(text, length, upper) && fe_rule_string_test(n.op, s, m, upper, length);
    }
    case 11:
    case 12: {
      // The first operand byte is the number of segment bytes to take from the front (11) or the
      // back (12), and the rest is the pattern. With operand 2, t, h and op 3, condition 12
      // accepts fifth, whose last two bytes are th.
      if (m < 1) return false;
      const int k = s[0];
      if (length < k) return false;
      const std::uint8_t* part = n.condition == 11 ? text : text + length - k;
      return fe_rule_string_test(n.op, s + 1, m - 1, part, k);
    }
    default:
      return false;
  }
}

bool rules_condition(fe_context* context, fe_rule_state* r, const rules_node& n, const fe_window* w,
                     const fe_segment& seg) {
  const std::uint8_t* text = fe_segment_text(w, &seg);
  const int length = seg.length;
  switch (n.condition) {
    case 0:
      return true;
    case 1:
      return seg.type == fe_seg_digits;
    case 2:
      return seg.type == fe_seg_symbol;
    case 3:
      return seg.type == fe_seg_letters;
    case 4:
      return seg.type == fe_seg_hanzi;
    case 5:
      return seg.type == fe_seg_digits || seg.type == fe_seg_decimal;
    case 6: {
      if (seg.type != fe_seg_letters) return false;
      const char* reading = fe_rule_month(text, length);
      if (reading == nullptr) return false;
      // The month reading goes into the state as soon as the condition holds, whereas a unit's
      // reading below stays a candidate until fe_rule_match finds a better action.
      r->reading = reinterpret_cast<const std::uint8_t*>(reading);
      r->reading_length = rules_length_of(reading);
      return true;
    }
    case 7: {
      if (seg.type != fe_seg_letters) return false;
      const char* reading = fe_rule_unit(text, length);
      if (reading == nullptr) return false;
      r->candidate = reinterpret_cast<const std::uint8_t*>(reading);
      r->candidate_length = rules_length_of(reading);
      return true;
    }
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
      return rules_string_condition(context, r, n, text, length);
    case 13:
      // Tests the segment's length in bytes; condition 14 tests the value of its digits.
      return n.has_operand && fe_rule_number_test(n.op, static_cast<std::uint16_t>(length), n.operand);
    case 14:
      return n.has_operand &&
             fe_rule_number_test(n.op, static_cast<std::uint16_t>(dec_to_int(rules_chars(text), length)), n.operand);
    default:
      return false;  // condition 15 does not occur in this front end's rule sets
  }
}

// ---- Actions -------------------------------------------------------------------------------

void rules_emit(fe_context* context, fe_window* w, std::uint8_t kind, const std::uint8_t* text, int length) {
  // Once the status word has dropped to 0 nothing more reaches the sink, and empty texts are never
  // sent.
  if (w->sink != nullptr && context->status != 0 && length > 0) w->sink->ops->emit(context, w->sink, kind, text, length);
}

void rules_emit_segment(fe_context* context, fe_window* w, std::uint8_t kind, int index, int skip, int most) {
  fe_segment* s = fe_window_at(w, index);
  if (s == nullptr || skip >= s->length) return;
  const int n = s->length - skip;
  // A negative most means no limit: length 6 with skip 2 sends 4 bytes, or 2 when most is 2.
  rules_emit(context, w, kind, fe_segment_text(w, s) + skip, most >= 0 && most < n ? most : n);
}

// Opcode 7: the listed segments' texts joined (each index checked against the window) and read
// as one number. They are joined in a buffer of their own, so the window's text is left as it is
// for the program's later instructions.
void rules_join(fe_context* context, fe_window* w, const std::uint8_t* indexes, int n) {
  // Summed first to size the buffer; indexes outside the window add nothing, and a repeated index
  // is joined twice. Segments 12 and 345 come out as the number 12345.
  std::uint32_t total = 0;
  for (int i = 0; i < n; ++i)
    if (const fe_segment* s = fe_window_at(w, indexes[i])) total += s->length;
  if (total == 0) return;
  const std::size_t size = fe_round8(total);
  auto* joined = static_cast<std::uint8_t*>(fe_alloc_low(size, context->heap));
  if (joined == nullptr) {
    context->status = 0;
    return;
  }
  std::uint32_t at = 0;
  for (int i = 0; i < n; ++i)
    if (const fe_segment* s = fe_window_at(w, indexes[i])) {
      fe_memcpy(joined + at, fe_segment_text(w, s), s->length);
      at += s->length;
    }
  rules_emit(context, w, fe_item_number, joined, static_cast<int>(total));
  // The free needs the rounded size that was allocated. The sink must be done with the bytes by
  // now.
  fe_free_low(context->heap, size);
}

// One instruction at p (left bytes of the program from p); answers its length, 0 to stop.
int rules_instruction(fe_context* context, fe_rule_state* r, fe_window* w, const std::uint8_t* p, int left) {
  // The high nibble is the opcode; the low one is a segment index or a count, depending on it.
  // Byte 0x13 is opcode 1 with n = 3: six literal bytes follow and the step is 7.
  const int opcode = p[0] >> 4;
  const int n = p[0] & 0x0F;
  // Literal bytes must lie within the program; a count that runs past its end stops the program
  // instead of reading on.
  auto literal = [&](int bytes) { return 1 + bytes <= left; };
  switch (opcode) {
    case 0:
      rules_emit_segment(context, w, fe_item_hanzi, n, 0, -1);
      return 1;
    case 1:
      if (!literal(2 * n)) return 0;
      rules_emit(context, w, fe_item_hanzi, p + 1, 2 * n);
      return 2 * n + 1;
    case 2:
      rules_emit_segment(context, w, fe_item_word, n, 0, -1);
      return 1;
    case 3:
      if (!literal(n)) return 0;
      rules_emit(context, w, fe_item_word, p + 1, n);
      return n + 1;
    case 4:
      rules_emit_segment(context, w, fe_item_digits, n, 0, -1);
      return 1;
    case 5:
      rules_emit_segment(context, w, fe_item_digits_6, n, 0, -1);
      return 1;
    case 6:
      rules_emit_segment(context, w, fe_item_number, n, 0, -1);
      return 1;
    case 7:
      if (!literal(n)) return 0;
      rules_join(context, w, p + 1, n);
      return n + 1;
    case 8:
      rules_emit_segment(context, w, fe_item_symbol, n, 0, 2);
      return 1;
    case 9:
      if (!literal(2 * n)) return 0;
      // Only the first symbol is sent, but the step still passes all n of them.
      if (n >= 1) rules_emit(context, w, fe_item_symbol, p + 1, 2);
      return 2 * n + 1;
    case 10:
      // Sends the month or unit reading found by the conditions; without one the instruction emits
      // nothing and the program goes on.
      if (r->reading != nullptr) rules_emit(context, w, fe_item_hanzi, r->reading, r->reading_length);
      return 1;
    case 11:
      if (!literal(1)) return 0;
      rules_emit_segment(context, w, fe_item_hanzi, n, p[1], -1);
      return 2;
    case 12:
      rules_emit_segment(context, w, fe_item_digits_12, n, 0, -1);
      return 1;
    default:
      return 0;  // opcodes 13 to 15 do not occur in this front end's rule sets
  }
}

// The head segment read by its type when no rule covers it.
void rules_default_item(fe_context* context, fe_window* w) {
  const fe_segment* s = fe_window_at(w, 0);
  if (s == nullptr) return;
  const std::uint8_t kind = fe_segment_item(s->type);
  if (kind == 0) return;
  rules_emit(context, w, kind, fe_segment_text(w, s), s->length);
}

}  // namespace

bool fe_rule_string_test(int op, const std::uint8_t* pattern, int pattern_length, const std::uint8_t* text,
                         int text_length) {
  const char* s = rules_chars(pattern);
  const char* t = rules_chars(text);
  switch (op) {
    case 1:
      // Ops 1 and 2 are the same search with the roles of pattern and text exchanged.
      return bytes_search(s, pattern_length, t, text_length) != nullptr;
    case 2:
      return bytes_search(t, text_length, s, pattern_length) != nullptr;
    case 3:
      return bytes_compare(t, text_length, s, pattern_length) == 0;
    case 8:
      return bytes_compare(t, text_length, s, pattern_length) != 0;
    case 7:
    case 15: {
      // The pattern is a list split at byte 0x60. The loop runs one step past the last byte to
      // close the final piece, and empty pieces are skipped: ab, 0x60, cd is tried as ab and then
      // cd. Op 15 is the opposite of op 7, so an empty pattern gives false for 7 and true for 15.
      bool any = false;
      int from = 0;
      for (int i = 0; i <= pattern_length && !any; ++i) {
        if (i < pattern_length && pattern[i] != 0x60) continue;
        if (i > from && bytes_search(t, text_length, s + from, i - from) != nullptr) any = true;
        from = i + 1;
      }
      return op == 7 ? any : !any;
    }
    default:
      return false;
  }
}

bool fe_rule_number_test(int op, std::uint16_t value, std::uint16_t operand) {
  switch (op) {
    case 4:
      return value < operand;
    case 5:
      return value > operand;
    case 6:
      return value == operand;
    case 8:
      return value != operand;
    default:
      return false;
  }
}

const char* fe_rule_month(const std::uint8_t* text, int length) {
  std::uint8_t upper[32];
  if (!rules_upper(text, length, upper)) return nullptr;
  for (int m = 0; m < 24; ++m)
    if (rules_equal(upper, length, rules_month_names[m])) return rules_month_readings[m % 12];
  return nullptr;
}

const char* fe_rule_unit(const std::uint8_t* text, int length) {
  std::uint8_t upper[32];
  const bool fits = rules_upper(text, length, upper);
  for (const rules_row& row : rules_units) {
    // fits is tested first, because upper has not been filled when the text was too long.
    if (row.exact ? rules_equal(text, length, row.text) : fits && rules_equal(upper, length, row.text))
      return row.reading;
  }
  return nullptr;
}

bool fe_rules_open(fe_rule_state* rules, fe_stream* stream, fe_context* context) {
  rules->stream = stream;
  rules->count = 0;
  // A missing section is allowed: the count stays 0 and fe_rules_act falls back to the default
  // reading.
  if (stream == nullptr) return true;
  std::uint8_t head[5];
  if (fe_read_at(stream, context, 0, head, 5) == 0) return false;
  // Byte 4 is the number of top-level rules; the first of them starts at offset 5, where
  // fe_rules_run begins.
  rules->count = head[4];
  return true;
}

// Answers the node's size so that the caller can step to the next sibling, also when the node's
// condition fails, and 0 when a read failed, which ends the whole run.
std::uint32_t fe_rule_match(fe_context* context, fe_rule_state* r, fe_window* w, std::uint32_t offset, int highest,
                            int depth) {
  rules_node n{};
  if (!rules_read_node(context, r, offset, &n)) return 0;
  if (++r->visits > rules_visit_limit || depth > rules_max_depth) {
    // Logged at the one visit that crosses the limit, so a run writes the message once.
    if (r->visits == rules_visit_limit + 1) log_error("txtfe rules | the rule tree passes its visit limit; the rest fails.");
    return n.size;
  }
  if (n.index >= w->count) return n.size;
  const fe_segment& seg = w->segments[w->start + n.index];
  const bool ok = rules_condition(context, r, n, w, seg);
  if (context->status == 0) return 0;
  if (!ok) return n.size;
  // highest is passed by value, so a raised index counts for the children but not for siblings.
  if (n.index > highest) highest = n.index;
  // Strictly greater: of equal priorities the first in tree order stays, and priority 0 never wins
  // against the start value 0. The coverage runs from the head segment to the highest index tested
  // on this path: conditions on segments 0 and 2 cover 3 segments.
  if (n.has_action && n.priority > r->best_priority) {
    r->best_priority = n.priority;
    r->covered = static_cast<std::uint8_t>(highest + 1);
    r->best_action = n.action;
    if (r->candidate != nullptr) {
      r->reading = r->candidate;
      r->reading_length = r->candidate_length;
    }
  }
  std::uint32_t child = n.first_child;
  // The remaining children are tried even after one holds, as a later one may have a higher
  // priority.
  for (int i = 0; i < n.children; ++i) {
    const std::uint32_t size = fe_rule_match(context, r, w, child, highest, depth + 1);
    if (size == 0) return 0;
    child += size;
  }
  return n.size;
}

void fe_rules_run(fe_rule_state* r, fe_window* w, fe_context* context) {
  r->best_priority = 0;
  r->covered = 0;
  r->best_action = 0;
  r->reading = nullptr;
  r->reading_length = 0;
  r->visits = 0;
  if (r->stream == nullptr) return;
  std::uint32_t offset = 5;
  for (int i = 0; i < r->count && context->status != 0; ++i) {
    const std::uint32_t size = fe_rule_match(context, r, w, offset, 0, 0);
    if (size == 0) return;
    offset += size;
  }
}

// Answers how many segments are dealt with: 1 for the default reading, the rule's coverage
// otherwise, and 0 when the program's length cannot be read or its buffer cannot be allocated.
int fe_rules_act(fe_rule_state* r, fe_window* w, fe_context* context) {
  if (r->covered == 0 || r->stream == nullptr) {
    rules_default_item(context, w);
    return 1;
  }
  std::uint8_t length = 0;
  if (fe_read_at(r->stream, context, r->best_action, &length, 1) == 0) return 0;
  // An empty program emits nothing but still covers its segments, which silences them.
  if (length != 0) {
    const std::size_t size = fe_round8(length);
    auto* program = static_cast<std::uint8_t*>(fe_alloc_low(size, context->heap));
    if (program == nullptr) {
      context->status = 0;
      return 0;
    }
    if (fe_read_at(r->stream, context, r->best_action + 1u, program, length) != 0) {
      for (int at = 0; at < length && context->status != 0;) {
        const int step = rules_instruction(context, r, w, program + at, length - at);
        // An unknown opcode or a cut-off literal stops here; items already emitted stand.
        if (step == 0) break;
        at += step;
      }
    }
    fe_free_low(context->heap, size);
  }
  return r->covered;
}

}  // namespace txtfe
