/*
 * Keeps a sliding window of typed text segments over the input. fe_window_fill reads runs through
 * the code page selector into one byte buffer and lets repair rules rewrite the newest segments
 * after each run; fe_window_shift drops consumed segments and moves the rest down. Segments lie
 * back to back in the text with offsets counted from the buffer's start, so a rule that removes
 * bytes in the middle closes the gap with window_cut. A context status of 0 means failure and
 * stops reading and emitting.
 */
#include "engine/text/txtfe/window.h"

#include "engine/framework/log.h"
#include "engine/text/txtfe/names.h"
#include "engine/text/txtfe/phones.h"

namespace txtfe {

namespace {

using window_seg = fe_segment;

// Slots are absolute array indices, so the rules count back from here to reach the newest
// segments.
int window_end(const fe_window* w) { return w->start + w->count; }

bool window_in(const fe_window* w, int slot) { return slot >= w->start && slot < window_end(w); }

// A slot outside the window reads as 0, which lets rules probe neighbours such as a - 1 without a
// bounds test.
std::uint16_t window_code_at(const fe_window* w, int slot) {
  return window_in(w, slot) ? fe_segment_code(w, &w->segments[slot]) : 0;
}

bool window_is(const fe_window* w, int slot, std::uint16_t code) { return window_code_at(w, slot) == code; }

bool window_type(const fe_window* w, int slot, std::uint8_t type) {
  return window_in(w, slot) && w->segments[slot].type == type;
}

bool window_letters(const fe_window* w, int slot) { return window_type(w, slot, fe_seg_letters); }

// Letters of either kind (pinyin recognition turns letters into type 8).
bool window_any_letters(const fe_window* w, int slot) {
  return window_letters(w, slot) || window_type(w, slot, fe_seg_pinyin_letters);
}

bool window_single_digit(const fe_window* w, int slot) {
  return window_type(w, slot, fe_seg_digits) && w->segments[slot].length == 1;
}

// Reads the slot without a bounds test, so callers check window_letters first.
std::uint8_t window_last_byte(const fe_window* w, int slot) {
  const window_seg& s = w->segments[slot];
  return s.length != 0 ? w->text[s.offset + s.length - 1] : 0;
}

// Removes n bytes at buffer position at (the live text behind moves forward) and lowers the
// offsets of the segments behind.
void window_cut(fe_window* w, int at, int n) {
  const int end = w->front + w->live;
  // fe_memmove takes the count, the source and then the destination.
  fe_memmove(static_cast<std::size_t>(end - at - n), w->text + at + n, w->text + at);
  w->live = static_cast<std::uint16_t>(w->live - n);
  // A segment that starts exactly at the cut keeps its offset, and its length is left for the
  // caller to settle by a merge or by dropping the slot.
  for (int i = w->start; i < window_end(w); ++i)
    if (w->segments[i].offset > at) w->segments[i].offset = static_cast<std::uint16_t>(w->segments[i].offset - n);
}

// Drops n slots from `from` on; the slots behind move down.
void window_drop_slots(fe_window* w, int from, int n) {
  const int end = window_end(w);
  for (int i = from; i + n < end; ++i) w->segments[i] = w->segments[i + n];
  w->count = static_cast<std::uint8_t>(w->count - n);
}

// Segments first..last become one segment of the type (their text is contiguous).
void window_merge(fe_window* w, int first, int last, std::uint8_t type) {
  window_seg& a = w->segments[first];
  const window_seg& z = w->segments[last];
  // Measured from the end of the last segment instead of summed, so a symbol shortened by
  // window_cut needs no length fix of its own.
  a.length = static_cast<std::uint16_t>(z.offset + z.length - a.offset);
  a.type = type;
  a.input_end = z.input_end;
  window_drop_slots(w, first + 1, last - first);
}

// The weight of one read run.
int window_weight(std::uint8_t cls, const std::uint8_t* text, std::uint32_t n) {
  // Two-byte characters and single bytes both weigh 1: three hanzi (6 bytes) weigh 3, as does
  // "abc".
  switch (cls) {
    case 0:
    case 1:
      return 0;
    case fe_class_symbol: {
      const std::uint16_t code = n == 2 ? static_cast<std::uint16_t>(text[0] << 8 | text[1]) : 0;
      return code == fe_code_blank || code == fe_code_line_break ? 0 : static_cast<int>(n / 2);
    }
    case fe_class_hanzi:
      return static_cast<int>(n / 2);
    case 3:
    case 4:
    case fe_class_letters:
    case 7:
    case fe_class_phonetic:
      return static_cast<int>(n);
    default:
      return 51;
  }
}

// Letters ending in "s", the apostrophe, then a segment that is not letters: the apostrophe goes.
int window_possessive(fe_window* w) {
  // Needs the segment behind the apostrophe, because letters there would make it part of a word,
  // which fe_join_apostrophe handles.
  const int a = window_end(w) - 3;
  if (!window_letters(w, a) || window_last_byte(w, a) != 's' || !window_is(w, a + 1, fe_code_apostrophe) ||
      window_letters(w, a + 2))
    return 0;
  // The letters take over the apostrophe's input range before its slot is dropped, so that input
  // stays covered.
  w->segments[a].input_end = w->segments[a + 1].input_end;
  window_cut(w, w->segments[a + 1].offset, 2);
  window_drop_slots(w, a + 1, 1);
  return 1;
}

// Letters ending in "o", the apostrophe, the hyphen, letters: one letters segment.
int window_o_apostrophe(fe_window* w) {
  const int a = window_end(w) - 4;
  if (!window_letters(w, a) || window_last_byte(w, a) != 'o' || !window_is(w, a + 1, fe_code_apostrophe) ||
      !window_is(w, a + 2, fe_code_hyphen) || !window_letters(w, a + 3))
    return 0;
  // Each two-byte symbol shrinks to one ASCII byte. The first cut already moves the hyphen, so its
  // offset must be read again for the second: with "o" at 0, the apostrophe at 1 and the hyphen at
  // 3, the hyphen is then at 2.
  w->text[w->segments[a + 1].offset] = '\'';
  window_cut(w, w->segments[a + 1].offset + 1, 1);
  w->text[w->segments[a + 2].offset] = '-';
  window_cut(w, w->segments[a + 2].offset + 1, 1);
  window_merge(w, a, a + 3, fe_seg_letters);
  return 1;
}

// Tag letter classes: 1 the letters d and w, 2 the letter l, 3 every other letter but a, q, u.
int window_tag_class(std::uint8_t c) {
  if (c < 'a' || c > 'z') return 0;
  if (c == 'd' || c == 'w') return 1;
  if (c == 'l') return 2;
  if (c == 'a' || c == 'q' || c == 'u') return 0;
  return 3;
}

// Capitals fail, and so do the marker bytes that window_pinyin_run stores in pinyin letters.
bool window_lower(const fe_window* w, int slot, int length) {
  if (!window_any_letters(w, slot) || w->segments[slot].length != length) return false;
  for (int i = 0; i < length; ++i) {
    const std::uint8_t c = w->text[w->segments[slot].offset + i];
    if (c < 'a' || c > 'z') return false;
  }
  return true;
}

// Every segment of from..to converts as a tag symbol (converted when asked to).
bool window_symbols_convert(fe_window* w, int from, int to, bool convert) {
  for (int i = from; i <= to; ++i) {
    window_seg& s = w->segments[i];
    if (!fe_bracket_symbol(s.type, w->text + s.offset, convert)) return false;
  }
  return true;
}

// The class of the annotation piece ending at `slot` while walking back from the right bracket:
// 5 letters, 2 blank, 1 the closing mark ")d)", 0 two left parentheses, 3 the equals sign after
// the left bracket; -1 anything else. `step` receives the segments it covers.
int window_bracket_class(const fe_window* w, int slot, int* step) {
  *step = 1;
  if (window_letters(w, slot)) return 5;
  if (window_is(w, slot, fe_code_blank)) return 2;
  if (window_is(w, slot, fe_code_right_paren) && window_single_digit(w, slot - 1) &&
      window_is(w, slot - 2, fe_code_right_paren)) {
    const std::uint8_t d = w->text[w->segments[slot - 1].offset];
    if (d < '0' || d > '2') return -1;
    *step = 3;
    return 1;
  }
  if (window_is(w, slot, fe_code_left_paren) && window_is(w, slot - 1, fe_code_left_paren)) {
    *step = 2;
    return 0;
  }
  if (window_is(w, slot, fe_code_equals) && window_is(w, slot - 1, fe_code_left_bracket)) return 3;
  return -1;
}

void window_notify(fe_context* context, fe_window* w, const char* name, std::intptr_t value) {
  if (w->listeners != nullptr) fe_notify(w->listeners, value, context, name);
}

// A pinyin annotation behind a hanzi segment read from more input bytes than its text (or an
// annotation itself read from 3 or more bytes more) gets a hanzi placeholder behind it, when the
// window has room for it.
void window_annotation_placeholder(fe_window* w, int left) {
  const int tag = window_end(w) - 1;
  const window_seg& t = w->segments[tag];
  const bool after_wide_hanzi = window_type(w, left - 1, fe_seg_hanzi) &&
                                w->segments[left - 1].input_end - w->segments[left - 1].input_start >
                                    w->segments[left - 1].length;
  const bool wide_tag = t.input_end - t.input_start >= static_cast<std::uint32_t>(t.length) + 3;
  if (!after_wide_hanzi && !wide_tag) return;
  const int at = w->front + w->live;
  // Without a free slot and two free bytes only the warning is logged, and the tag stays as it is.
  if (window_end(w) >= fe_window_slots || at + 2 > fe_window_bytes) {
    log_warning("txtfe::fe_tag_recognise no room for the placeholder behind a pinyin annotation.");
    return;
  }
  w->text[at] = static_cast<std::uint8_t>(fe_code_hanzi_placeholder >> 8);
  w->text[at + 1] = static_cast<std::uint8_t>(fe_code_hanzi_placeholder & 0xFF);
  // The placeholder covers no input, as both its input positions are the tag's end. It becomes the
  // last segment, so window_interpret_tag then finds no tag to act on.
  w->segments[tag + 1] = {fe_seg_hanzi, static_cast<std::uint16_t>(at), 2, t.input_end, t.input_end, 0};
  ++w->count;
  w->live = static_cast<std::uint16_t>(w->live + 2);
}

// Acts on a tag that changes the reading of the input (the last segment).
void window_interpret_tag(fe_context* context, fe_window* w) {
  const int slot = window_end(w) - 1;
  window_seg& s = w->segments[slot];
  // Each bracket takes two bytes, so the shortest tag has 5, its letter is t[2] and its digits
  // start at t[3].
  if (s.type != fe_seg_tag || s.length < 5) return;
  const std::uint8_t* t = w->text + s.offset;
  const std::uint8_t letter = t[2];
  // Six bytes leave room for exactly one digit; [c12] has 7 and does not count.
  const bool digit = s.length == 6 && t[3] >= '0' && t[3] <= '9';
  if (letter == 'm' && s.length >= 6) {
    std::uint32_t v = 0;
    for (int i = 3; i < s.length - 2; ++i) {
      if (t[i] < '0' || t[i] > '9') return;
      // The value stops growing once it reaches 1000, so a long row of digits cannot overflow it.
      if (v < 1000) v = v * 10 + (t[i] - '0');
    }
    // Number 1 is the top bit of the mask and number 15 is bit 17. The range test comes first to
    // keep the shift count within 0 to 31.
    const bool installed = v >= 1 && v <= 32 && (w->voice_mask >> (31 - (v - 1)) & 1) != 0;
    // Numbers up to 49 without a mask bit change nothing, while those from 50 on go through and
    // report 0 for both names.
    if (!installed && v <= 49) return;
    window_notify(context, w, fe_name_hong_kong, v == 15 ? -1 : 0);
    if (context->status != 0) window_notify(context, w, fe_name_taiwan, v == 10 || v == 22 ? -1 : 0);
  } else if (letter == 'j' && digit) {
    window_notify(context, w, fe_name_taiwan, (t[3] & 0x0F) != 0 ? -1 : 0);
  } else if (letter == 'c' && digit) {
    static const std::uint16_t pages[4] = {936, 950, 936, 1200};
    const int k = t[3] - '0';
    // The digits 4 to 9 select nothing, yet the tag is still removed. Lowering live and count is
    // enough for that because the tag is the last segment.
    if (k <= 3 && w->selector != nullptr) fe_cp_select(context, w->selector, pages[k]);
    w->live = static_cast<std::uint16_t>(w->live - s.length);
    --w->count;
  } else if (letter == 'i' && digit) {
    const std::uint8_t on = t[3] != '0';
    // Unlike the c tag, this one gives up only its bytes; its slot stays as an empty segment.
    w->live = static_cast<std::uint16_t>(w->live - s.length);
    s.type = fe_seg_none;
    s.length = 0;
    window_notify(context, w, fe_name_pinyin_input, on != 0 ? -1 : 0);
  } else if (letter == 'd' && s.length == 5) {
    window_notify(context, w, fe_name_pinyin_input, 0);
  }
}

// The pinyin remapping of a run read with pinyin recognition on.
void window_pinyin_run(std::uint8_t* cls, std::uint8_t* text, std::uint32_t* n) {
  if (*cls == fe_class_letters) {
    *cls = fe_seg_pinyin_letters;
    return;
  }
  if (*cls != fe_class_symbol || *n != 2) return;
  // A symbol without a marker stays a symbol, a parenthesis shrinks to nothing, and the others
  // become one marker byte that can join the letters around it.
  const std::uint8_t marker = fe_symbol_to_ascii(static_cast<std::uint16_t>(text[0] << 8 | text[1]));
  if (marker == 0) return;
  *cls = fe_seg_pinyin_letters;
  if (marker == 1) {
    *n = 0;
  } else {
    text[0] = marker;
    *n = 1;
  }
}

void window_repair(fe_context* context, fe_window* w) {
  // Each join frees two slots, so the loop ends.
  while (w->count >= 3 && fe_join_apostrophe(w) != 0) {
  }
  if (w->count >= 3) window_possessive(w);
  if (w->count >= 4) window_o_apostrophe(w);
  if (w->count >= 4) fe_bracket_tone(w);
  // Two later segments are normally required, so that 1.2 can be told from 1.2.3. At the end of
  // the input only the closing empty segment may follow, so one is then enough.
  const bool joined = w->count >= 5 && fe_join_decimal(w, 2) != 0;
  if (!joined && w->ended != 0 && w->count >= 4) fe_join_decimal(w, 1);
  int merged = 0;
  if (w->text_marks != 0 && w->count >= 2) {
    int correction = 0;
    merged = fe_tag_recognise(w, &correction);
    // The tag's characters were weighed as text when they were read, and that share is taken back
    // here. The weight restarts with each fill, so part of a tag may have been counted in an
    // earlier one; hence the floor of 0.
    if (merged != 0) w->weight = w->weight > correction ? w->weight - correction : 0;
  }
  if (w->pinyin != 0) {
    if (w->count >= 3) fe_pinyin_tone_digit(w);
    if (w->count >= 2) fe_pinyin_tone_letter(w);
  }
  // Comes last because it may remove the tag, and because the pinyin rules can still move the tag
  // to a lower slot.
  if (merged != 0) window_interpret_tag(context, w);
}

}  // namespace

// The code is built high byte first; anything but a two-byte symbol gives 0.
std::uint16_t fe_segment_code(const fe_window* window, const fe_segment* s) {
  if (s->type != fe_seg_symbol || s->length != 2) return 0;
  const std::uint8_t* t = window->text + s->offset;
  return static_cast<std::uint16_t>(t[0] << 8 | t[1]);
}

// Returns 1 with both outputs set, 2 for the single code 0xA8BA and 0 for the rest. The outputs
// are untouched unless it returns 1, the only result the callers here accept.
int fe_tone_letter(const std::uint8_t* text, std::uint8_t* letter, std::uint8_t* tone) {
  if (text[0] != 0xA8) return 0;
  const std::uint8_t e = text[1];
  struct row {
    std::uint8_t first, last, letter, tone;
  };
  // Within a row the tone rises by one per code: 0xA8A3 is 2 past 0xA8A1 and gives 'a' with tone
  // '3'.
  static const row rows[] = {{0xA1, 0xA4, 'a', 1}, {0xA5, 0xA8, 'e', 1}, {0xA9, 0xAC, 'i', 1}, {0xAD, 0xAF, 'o', 1},
                             {0xB0, 0xB0, 'o', 4}, {0xB1, 0xB4, 'u', 1}, {0xB5, 0xB9, 'v', 1}, {0xBB, 0xBB, 'a', 5}};
  if (e == 0xBA) return 2;
  for (const row& r : rows)
    if (e >= r.first && e <= r.last) {
      *letter = r.letter;
      *tone = static_cast<std::uint8_t>('0' + r.tone + (e - r.first));
      return 1;
    }
  return 0;
}

// The result 1 is a signal and not a byte to store: window_pinyin_run drops such a symbol and
// fe_bracket_symbol writes a blank. 0 means the symbol has no marker.
std::uint8_t fe_symbol_to_ascii(std::uint16_t code) {
  switch (code) {
    case 0xA1E4:
    case 0xA1AF:
    case 0xA3A7:
    case 0xA3E0:
      return 0xCD;
    case 0xA1C3:
    case 0xA3BA:
      return 0xCF;
    case 0xA6C8:
      return 0xCC;
    case fe_code_left_paren:
    case fe_code_right_paren:
      return 1;
    default:
      return 0;
  }
}

bool fe_bracket_symbol(std::uint8_t type, std::uint8_t* text, bool convert) {
  if (type == fe_seg_letters || type == fe_seg_pinyin_letters) return true;
  if (type != fe_seg_symbol) return false;
  const std::uint16_t code = static_cast<std::uint16_t>(text[0] << 8 | text[1]);
  std::uint8_t marker = fe_symbol_to_ascii(code);
  if (marker == 1) marker = ' ';
  if (code == fe_code_comma) marker = 0xCE;
  if (marker == 0) return false;
  // The marker and a blank fill the symbol's two bytes, so no offset or length changes.
  if (convert) {
    text[0] = marker;
    text[1] = ' ';
  }
  return true;
}

int fe_join_apostrophe(fe_window* w) {
  const int a = window_end(w) - 3;
  if (!window_letters(w, a) || !window_letters(w, a + 2)) return 0;
  const std::uint16_t code = window_code_at(w, a + 1);
  if (code != fe_code_apostrophe && code != fe_code_hyphen) return 0;
  w->text[w->segments[a + 1].offset] = code == fe_code_apostrophe ? '\'' : '-';
  // For "don't" the apostrophe at 3 is now one byte, the cut moves the t from 5 to 4, and the
  // merge leaves one segment of 5 bytes.
  window_cut(w, w->segments[a + 1].offset + 1, 1);
  window_merge(w, a, a + 2, fe_seg_letters);
  return 1;
}

// reach is the number of segments that must already stand behind the second digit run.
int fe_join_decimal(fe_window* w, int reach) {
  const int a = window_end(w) - 3 - reach;
  if (!window_type(w, a, fe_seg_digits) || !window_is(w, a + 1, fe_code_period) || !window_type(w, a + 2, fe_seg_digits))
    return 0;
  // A period in front, or a period and digits behind, means a longer dotted number such as 1.2.3,
  // whose parts stay separate.
  if (window_is(w, a - 1, fe_code_period)) return 0;
  if (reach == 2 && window_is(w, a + 3, fe_code_period) && window_type(w, a + 4, fe_seg_digits)) return 0;
  w->text[w->segments[a + 1].offset] = '.';
  window_cut(w, w->segments[a + 1].offset + 1, 1);
  window_merge(w, a, a + 2, fe_seg_decimal);
  return 1;
}

int fe_pinyin_tone_digit(fe_window* w) {
  // The digit must have a segment behind it, because fe_window_fill extends the last segment with
  // runs of the same class and "1" could still become "12".
  const int digit = window_end(w) - 2;
  if (!window_single_digit(w, digit) || !window_any_letters(w, digit - 1)) return 0;
  window_merge(w, digit - 1, digit, fe_seg_pinyin);
  return 1;
}

int fe_pinyin_tone_letter(fe_window* w) {
  for (int slot = window_end(w) - 2; slot >= window_end(w) - 3 && slot >= w->start; --slot) {
    window_seg& s = w->segments[slot];
    std::uint8_t letter = 0;
    std::uint8_t tone = 0;
    if (s.type != fe_seg_symbol || s.length != 2 || fe_tone_letter(w->text + s.offset, &letter, &tone) != 1) continue;
    // The tone letter's two bytes become a plain letter and a tone digit, so the total length is
    // unchanged and no cut is needed.
    w->text[s.offset] = letter;
    w->text[s.offset + 1] = tone;
    const bool before = window_any_letters(w, slot - 1);
    const bool after = window_any_letters(w, slot + 1);
    if (after) {  // the tone digit goes behind the letters that follow
      const window_seg& next = w->segments[slot + 1];
      // With h at 0, the tone letter at 1 and o at 3, the bytes "ha3o" become "hao3": o moves to 2
      // and the tone goes to 3.
      fe_memmove(next.length, w->text + next.offset, w->text + s.offset + 1);
      w->text[s.offset + 1 + next.length] = tone;
    }
    // Without letters on either side first equals last, and the merge only changes the type.
    window_merge(w, before ? slot - 1 : slot, after ? slot + 1 : slot, fe_seg_pinyin);
    return 1;
  }
  return 0;
}

int fe_bracket_tone(fe_window* w) {
  const int right = window_end(w) - 1;
  if (!window_is(w, right, fe_code_right_bracket)) return 0;
  int left = -1;
  // Five slots back is enough for the longest form: left bracket, equals sign, letters, tone
  // letter, letters.
  for (int i = right - 1; i >= right - 5 && i >= w->start; --i)
    if (window_is(w, i, fe_code_left_bracket)) {
      left = i;
      break;
    }
  if (left < 0 || !window_type(w, left - 1, fe_seg_hanzi) || !window_is(w, left + 1, fe_code_equals)) return 0;
  // Between the equals sign and the bracket: [letters] tone letter [letters].
  int vowel = left + 2;
  if (window_any_letters(w, vowel)) ++vowel;
  std::uint8_t letter = 0;
  std::uint8_t tone = 0;
  if (vowel >= right || w->segments[vowel].type != fe_seg_symbol || w->segments[vowel].length != 2 ||
      fe_tone_letter(w->text + w->segments[vowel].offset, &letter, &tone) != 1)
    return 0;
  const bool after = vowel + 1 < right && window_any_letters(w, vowel + 1);
  // The pieces must reach exactly to the right bracket. The text is not touched until this test
  // has passed.
  if (vowel + (after ? 2 : 1) != right) return 0;
  window_seg& v = w->segments[vowel];
  w->text[v.offset] = letter;
  if (after) {
    const window_seg& next = w->segments[vowel + 1];
    fe_memmove(next.length, w->text + next.offset, w->text + v.offset + 1);
    w->text[v.offset + 1 + next.length] = tone;
  } else {
    w->text[v.offset + 1] = tone;
  }
  window_merge(w, left, right, fe_seg_tag);
  return 1;
}

int fe_bracket_phones(fe_window* w) {
  const int right = window_end(w) - 1;
  if (!window_is(w, right, fe_code_right_bracket)) return 0;
  int slot = right - 1;
  int state = 0;
  int left = -1;
  // Walks back from the right bracket. State 0 wants the closing mark and 1 wants letters; 2 takes
  // a blank before more letters or the two left parentheses; 3 takes a blank before another group
  // or the equals sign that ends the walk. For [=((a b)1)] the classes are 1, 5, 2, 5, 0, 3 and
  // the states go 1, 2, 1, 2, 3.
  while (slot > w->start && left < 0) {
    int step = 1;
    const int cls = window_bracket_class(w, slot, &step);
    if (slot - step + 1 < w->start) return 0;
    if (state == 0 && cls == 1) {
      state = 1;
    } else if (state == 1 && cls == 5) {
      state = 2;
    } else if (state == 2 && cls == 0) {
      state = 3;
    } else if (state == 2 && cls == 2) {
      state = 1;
    } else if (state == 3 && cls == 2) {
      state = 0;
    } else if (state == 3 && cls == 3) {
      left = slot - 1;
    } else {
      return 0;
    }
    slot -= step;
  }
  if (left < 0) return 0;
  // Each letters piece must be a known phone of at most two bytes. This is checked before the
  // merge, so a refused annotation leaves the window as it was.
  for (int i = left + 2; i < right; ++i) {
    if (!window_letters(w, i)) continue;
    const window_seg& s = w->segments[i];
    if (s.length > 2) return 0;
    char name[3] = {0, 0, 0};
    for (int k = 0; k < s.length; ++k) name[k] = static_cast<char>(w->text[s.offset + k]);
    if (fe_phone_id(name) == 0) return 0;
  }
  window_merge(w, left, right, fe_seg_tag);
  return 1;
}

int fe_tag_recognise(fe_window* w, int* correction) {
  *correction = 0;
  const int right = window_end(w) - 1;
  if (!window_is(w, right, fe_code_right_bracket)) return 0;
  // Tried first, since a phone annotation can span more slots than the search below goes back.
  if (fe_bracket_phones(w) != 0) {
    *correction = w->segments[window_end(w) - 1].length - 3;
    return 1;
  }
  int left = -1;
  // The nearest left bracket wins, with at most 11 segments between the two.
  for (int i = right - 1; i >= right - 12 && i >= w->start; --i)
    if (window_is(w, i, fe_code_left_bracket)) {
      left = i;
      break;
    }
  if (left < 0) return 0;
  const int n = right - left - 1;
  const int s1 = left + 1;
  const bool equals = window_is(w, s1, fe_code_equals);
  bool accepted = false;
  bool annotation = false;
  bool convert = false;
  // A single segment is accepted as d or w alone, or as two letters starting with l.
  if (n == 1) {
    accepted = (window_lower(w, s1, 1) && window_tag_class(w->text[w->segments[s1].offset]) == 1) ||
               (window_lower(w, s1, 2) && window_tag_class(w->text[w->segments[s1].offset]) == 2);
  } else if (n == 2) {
    // Two segments are a class 3 letter with digits, "me" or "mc" with digits, or the equals sign
    // with up to 100 bytes of letters.
    const bool digits = window_type(w, s1 + 1, fe_seg_digits);
    const std::uint8_t* t = w->text + w->segments[s1].offset;
    accepted = (digits && window_lower(w, s1, 1) && window_tag_class(t[0]) == 3) ||
               (digits && window_lower(w, s1, 2) && t[0] == 'm' && (t[1] == 'e' || t[1] == 'c')) ||
               (equals && window_any_letters(w, s1 + 1) && w->segments[s1 + 1].length < 101);
  } else if (n == 3 && equals) {
    // Digits never convert as a tag symbol, so letters with a tone digit, as in [=hao3], fail here
    // and reach the second test.
    if (window_symbols_convert(w, s1 + 1, s1 + 2, false)) {
      accepted = convert = true;
    } else if (window_any_letters(w, s1 + 1) && w->segments[s1 + 1].length < 7 && window_single_digit(w, s1 + 2)) {
      accepted = annotation = true;
    }
  } else if (n >= 4 && equals) {
    accepted = convert = window_symbols_convert(w, s1 + 1, right - 1, false);
  }
  if (!accepted) return 0;
  // Converting is a second pass after the whole content was accepted, so a refused tag keeps its
  // text.
  if (convert) window_symbols_convert(w, s1 + 1, right - 1, true);
  // The correction below needs the merged length. For [d] that is 5 bytes, and 5 - 2 = 3 is what
  // two brackets and one letter weighed; the equals sign is one more two-byte symbol, hence 3
  // instead of 2.
  window_merge(w, left, right, fe_seg_tag);
  *correction = w->segments[left].length - (equals ? 3 : 2);
  if (annotation) window_annotation_placeholder(w, left);
  return 1;
}

// Leaves the weight, language_start, the selector and the switches alone; fe_window_fill resets
// the weight itself.
void fe_window_clear(fe_window* w) {
  w->ended = 0;
  w->front = 0;
  w->live = 0;
  w->start = 0;
  w->count = 0;
}

void fe_window_fill(fe_context* context, fe_window* w) {
  w->weight = 0;
  if (w->ended != 0 || w->selector == nullptr) return;
  // A two-byte character needs at least 2 free bytes. The slot test uses absolute indices, so
  // consumed slots count as used until fe_window_shift moves the segments down.
  while (fe_window_bytes - w->front - w->live >= 2 && window_end(w) < fe_window_slots && context->status != 0) {
    const std::uint32_t input_start = fe_cp_position(context, w->selector);
    const int at = w->front + w->live;
    // n goes in as the room left and comes back as the number of bytes read.
    std::uint32_t n = static_cast<std::uint32_t>(fe_window_bytes - at);
    std::uint8_t cls = fe_cp_read(context, w->selector, w->text + at, &n);
    if (context->status == 0) return;
    w->weight += window_weight(cls, w->text + at, n);
    // An empty read is the end of the input. It is tested before window_pinyin_run, which can
    // itself lower n to 0 for a parenthesis.
    if (n == 0) {
      // The closing empty segment serves as lookahead for rules that wait for one, and
      // window_repair runs once more before the loop stops.
      w->segments[window_end(w)] = {fe_seg_none, static_cast<std::uint16_t>(at), 0, input_start, input_start, 0};
      ++w->count;
      w->ended = 1;
    } else {
      if (w->pinyin != 0) window_pinyin_run(&cls, w->text + at, &n);
      window_seg* last = w->count != 0 ? &w->segments[window_end(w) - 1] : nullptr;
      // Neighbouring runs of one class grow the last segment. Symbols stay apart because the rules
      // compare each one as a two-byte code.
      if (last != nullptr && cls != fe_seg_symbol && last->type == cls) {
        last->length = static_cast<std::uint16_t>(last->length + n);
      } else {
        w->segments[window_end(w)] = {cls, static_cast<std::uint16_t>(at), static_cast<std::uint16_t>(n), input_start,
                                      input_start, 0};
        ++w->count;
        last = &w->segments[window_end(w) - 1];
      }
      w->live = static_cast<std::uint16_t>(w->live + n);
      last->input_end = fe_cp_position(context, w->selector);
    }
    window_repair(context, w);
    if (w->ended != 0) break;
  }
}

void fe_window_shift(std::uint32_t k, fe_window* w) {
  if (k > w->count) k = w->count;
  for (std::uint32_t i = 0; i < k; ++i) {
    const window_seg& s = w->segments[w->start];
    // Dropped bytes pass from live to front, so their sum, the place where the next run is
    // written, stays the same.
    w->front = static_cast<std::uint16_t>(w->front + s.length);
    w->live = static_cast<std::uint16_t>(w->live - s.length);
    ++w->start;
    --w->count;
  }
  if (w->front > 128) {
    // Offsets are lowered while front still holds its old value: with front at 130, a segment at
    // 130 moves to 0.
    for (int i = w->start; i < window_end(w); ++i)
      w->segments[i].offset = static_cast<std::uint16_t>(w->segments[i].offset - w->front);
    fe_memmove(w->live, w->text + w->front, w->text);
    w->front = 0;
  }
  if (w->start >= 16) {
    for (int i = 0; i < w->count; ++i) w->segments[i] = w->segments[w->start + i];
    // language_start is an absolute slot too, so it moves down with the segments and stops at 0 if
    // its slot is already consumed.
    w->language_start = w->language_start > w->start ? static_cast<std::uint8_t>(w->language_start - w->start) : 0;
    w->start = 0;
  }
}

// Types without an item of their own, such as tags and pinyin, give 0.
std::uint8_t fe_segment_item(std::uint8_t type) {
  switch (type) {
    case fe_seg_symbol:
      return fe_item_symbol;
    case fe_seg_digits:
    case fe_seg_decimal:
      return fe_item_number;
    case fe_seg_letters:
      return fe_item_word;
    case fe_seg_hanzi:
      return fe_item_hanzi;
    default:
      return 0;
  }
}

// A length of -1 means zero-terminated text, emitted as a phrase word; an explicit length, even 0,
// is emitted as a plain word.
void fe_emit_text(fe_context* context, fe_dispatcher* dispatcher, const std::uint8_t* text, int length) {
  if (dispatcher == nullptr || context->status == 0) return;
  if (length == -1)
    dispatcher->ops->emit(context, dispatcher, fe_item_phrase_word, text,
                          static_cast<int>(fe_strlen(reinterpret_cast<const char*>(text))));
  else
    dispatcher->ops->emit(context, dispatcher, fe_item_word, text, length);
}

}  // namespace txtfe
