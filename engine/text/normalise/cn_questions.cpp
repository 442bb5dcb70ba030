/*
 * Answers numbered yes-or-no questions about the current unit or syllable of a sentence record.
 * cn_ask_question takes the question's row from a table built at compile time, which gives a
 * function and a signed parameter, and compares what that function finds with the value in the
 * context. Class questions go through phone_in_class, whose bit sets are built from the phone-name
 * lists on first use and then stay fixed. Unit and tone lookups outside the sentence give 0, so a
 * question may look past either end.
 */
#include "engine/text/normalise/cn_questions.h"

#include <cstring>

#include "engine/text/normalise/cn_stage.h"
#include "engine/text/normalise/en_questions.h"
#include "engine/text/normalise/en_scan.h"
#include "engine/text/normalise/phones.h"

namespace {

// The phone lists of classes 0-241 by phone name: 0-81 Mandarin, 82-146 English, 147-241 Cantonese.
const char* const class_lists[242] = {
    "z c s", "z s", "j q x", "zh ch sh",
    "zh sh", "zh ch sh r", "z zh", "c ch",
    "s sh", "b d f", "b d g", "b d",
    "b p", "d t", "g k h", "g k",
    "m n l", "n l", "p t k", "p t k h",
    "z s zh sh r", "b p f", "b p f d t", "b p f d t g k h",
    "p t k h c ch", "z c s j q x zh ch sh r", "a ia ua ao iao", "o uo e ie ve er ai uai",
    "i ei uei u ou iou v", "an ian uan van en in uen vn ang iang uang eng ing ong iong ueng fn fng", "an ian uan van en in uen vn fn", "an ian uan van",
    "en in uen vn", "ang iang uang eng ing ong iong ueng fng", "ang iang uang", "eng ing ong iong ueng",
    "ii iii", "a ia ua", "o uo e ie ve", "e ie ve",
    "er ai uai", "u ou iou", "i ei uei", "a ao an ang",
    "ao an ang", "ao iao", "o ou e ei ai er en eng ong", "o ou e ei ai er en eng",
    "e ei en eng", "i iou ie ia ian iao iang in ing iong", "iou ie ia ian iao iang in ing iong", "ia ian iao iang",
    "in ing iong", "in ing", "u uo ua uei uan uang uen ueng uai", "uo ua uei uan uang uen ueng uai",
    "v ve vn van", "ve vn van", "ei uei", "ai uai",
    "ao iao", "a an", "o uo", "ua uo",
    "ia ua", "ia ie", "ian van", "ie ve",
    "ai ei", "uai uei", "ai ao", "ou ao",
    "an ang", "en eng", "uan uang uen ueng", "uan uen",
    "uang ueng", "uan uang", "uen ueng", "ian iang",
    "iao iou", "i iou ie ia ian iao iang in ing iong u uo ua uei uan uang uen uai ueng", "b d g p t k", "m n ng",
    "f s z th dh sh zh ch jh v hh", "b p m f v", "b p m", "th dh",
    "f v", "t d z s n", "sh ch jh zh", "g k ng",
    "b p", "d t", "g k", "b d g",
    "b d", "p t k", "z s dh th jh sh", "z s jh sh",
    "z s", "jh sh", "dh th", "z jh dh",
    "s sh th", "z jh", "s sh", "iy ih eh ae ey ar ir",
    "er ax ah el l ow", "uh uw oo ao aa oy ay aw ur", "iy ih eh ae ey oy ay", "er ax ah el l ur ar ir",
    "uh uw oo ao aa ow aw", "y ih iy ir", "uh uw ur", "eh er ar ax ao el l ow",
    "eh er ar", "ax ao el l ow", "ae ey ah oo aa oy ay aw", "ih iy ey oy ay",
    "uh uw aw ow", "eh er ax el l ao ir ar ur", "eh er", "ax ao el l ir ar ur",
    "ae ah oo aa", "aa ah aw ay", "ae aa ah aw ay", "ao oo oy",
    "eh ar", "ax er el l", "ax ow er", "ax er",
    "ih iy ir", "y ih iy ir", "uh uw ur", "w ah aw ay",
    "ao oo oy ae ar eh ey ax ow er el l", "ae ar eh ey ax ow er el l", "ao oo oy eh ey ax ow er el l", "eh ey ax ow er el l",
    "ah aa", "er ar ur ir", "ax er ar ur ir", "uw ow aw",
    "uh uw ow aw", "iy ay ey oy", "ih iy ay ey oy", "b d g gw p t k kw",
    "b d g gw", "p t k kw", "f g h", "z c s",
    "m n ng", "b p m f", "b p", "d t n l",
    "d t", "g k ng", "g k", "gw kw",
    "aa aai aak aam aan aang aap aat aau", "aak aam aan aang aap aat", "aam aan aang", "aan aang",
    "ai ak am an ang ap at au", "ak am an ang ap at", "am an ang", "an ang",
    "e ei ek eng", "oe eoi eon eot oek oeng", "eon eot oek oeng", "eon oeng",
    "i ik im in ing ip it iu", "ik im in ing ip it", "im in ing", "in ing",
    "iai iam ian iap iat iau iaa ie ieng ieoi ieon iuk iung iyu iyun iyut", "iai iam ian iap iat iau", "iam ian iap iat", "iam ian",
    "ie ieng", "ieoi ieon ioek ioeng", "ieon ioeng", "iuk iung",
    "iyu iyun iyut", "o oi ok on ong ot ou", "on ong", "ok ot",
    "u ui uk un ung ut", "uk ut", "un ung", "uai uan uang uat uaa uaai uaak uaan uaang uaat uik uing uo uok uong",
    "uai uan uang uat", "uan uang", "uaa uaai uaak uaan uaang uaat", "uaak uaat",
    "uaan uaang", "uik uing", "uo uok uong", "yu yun yut",
    "aai ai ei iai oi ui uai uaai", "aai ai ei iai uai uaai", "aai ai", "uai uaai",
    "aau au iu iau ou eoi ieoi", "aau au iau", "au iau", "eoi ieoi",
    "aap ap ip iap", "aap ap", "ap iap", "aat at eot it iat iyut ot ut uat uaat yut",
    "aat at eot iat uat uaat", "aat uaat", "at iat uat", "it iyut ut yut",
    "iyut ut yut", "iyut yut", "aak ak ek oek ik ioek iuk ok uk uaak uik uok", "aak ak oek ioek uaak",
    "aak uaak", "oek ioek", "ik uik", "iuk uk",
    "ok uok", "aam am im iam", "aam am iam", "am iam",
    "aan an eon in ian ieon iyun on un uan uaan yun", "aan an eon ian ieon uan uaan", "aan an ian uan uaan", "an ian uan",
    "eon ieon", "iyun yun", "aang ang eng oeng ing ieng ioeng iung ong ung uang uaang uing uong", "aang ang uang uaang",
    "aang uaang", "eng ieng", "oeng ioeng", "iung ung",
    "ong uong", "ing uing",
};

// One bit per phone code for each class, 32 bytes covering codes 0 to 255. Code 83 sits in byte
// 10, bit 3.
struct class_bits {
  std::uint8_t bits[242][32];
  int unknown;  // names found in no phone of their language (none in a sound table)
  class_bits() : bits{}, unknown(0) {
    for (int c = 0; c < 242; ++c) {
      // A name is looked up only among the codes of its class's own language. Names such as b, an
      // and ao occur in the lists of more than one language and could otherwise set bits that
      // belong to another.
      const int lo = c <= 81 ? 1 : c <= 146 ? 81 : 128;
      const int hi = c <= 81 ? 80 : c <= 146 ? 127 : 242;
      const char* s = class_lists[c];
      while (*s != '\0') {
        const char* e = s;
        while (*e != '\0' && *e != ' ') ++e;
        const std::size_t n = static_cast<std::size_t>(e - s);
        bool found = false;
        for (int g = lo; g <= hi; ++g) {
          const char* label = phone_label(g);
          // The length test keeps a from matching ai or an. The scan goes on after a hit, so every
          // code in the range with that name gets its bit.
          if (std::strlen(label) == n && std::strncmp(label, s, n) == 0) {
            bits[c][g >> 3] = static_cast<std::uint8_t>(bits[c][g >> 3] | 1u << (g & 7));
            found = true;
          }
        }
        // A name without a phone is counted and otherwise ignored, so a spelling slip in a list
        // shows only through cn_phone_class_unknown_names.
        if (!found) ++unknown;
        s = *e == ' ' ? e + 1 : e;
      }
    }
  }
};

const class_bits& classes() {
  static const class_bits table;
  return table;
}

// Rows with fewer than four tones are padded with 0, which is why stress_in_class turns tone 0
// away before it compares.
const std::uint8_t tone_lists[20][4] = {{5, 6},      {5, 7},  {5, 8},  {6, 7},        {7, 8},  {8, 9},  {5, 6, 8},
                                        {10, 11, 12, 13}, {2, 3},  {14, 15}, {14, 16},  {15, 16}, {15, 18}, {16, 18},
                                        {17, 18},    {17, 19}, {5, 10}, {6, 11},       {7, 12}, {8, 13}};

// The functions of the question table and each question's function and parameter.
enum fn : std::uint8_t {
  f_false, f_zero_initial, f_kind1, f_code, f_class, f_tone, f_tone_class, f_tone_pair, f_position_code,
  f_phone_letter, f_unit_letter, f_size_at_most, f_before_at_most, f_after_at_most, f_pos, f_pos_range,
  f_after_nucleus, f_level_before_eq, f_level_before_le, f_level_after_eq, f_level_after_le, f_word_before_eq,
  f_word_before_le, f_word_after_eq, f_word_after_le, f_size_within, f_size_at_least, f_position_byte, f_further
};

// The parameter is an offset from the current unit or syllable, a selector, or two packed 4-bit
// numbers, depending on the function.
struct row {
  std::uint8_t function;
  std::int8_t parameter;
};

// Maps a question number to its row. Neighbouring numbers often differ only in the offset: 8 to 12
// ask for the tone at k - 2 to k + 2, and 47 and 48 widen the tone classes of 13 to 15 to the same
// range.
constexpr row make_row(int q) {
  switch (q) {
    case 0: return {f_zero_initial, 0};
    case 1: return {f_kind1, 0};
    case 2: case 3: case 4: return {f_code, static_cast<std::int8_t>(q - 3)};
    case 5: case 6: case 7: return {f_class, static_cast<std::int8_t>(q - 6)};
    case 8: case 9: case 10: case 11: case 12: return {f_tone, static_cast<std::int8_t>(q - 10)};
    case 13: case 14: case 15: return {f_tone_class, static_cast<std::int8_t>(q - 14)};
    case 47: return {f_tone_class, -2};
    case 48: return {f_tone_class, 2};
    case 16: return {f_tone_pair, 0};
    case 17: return {f_tone_pair, -1};
    case 18: return {f_position_code, 0};
    case 19: return {f_phone_letter, 0};
    case 20: return {f_unit_letter, 0x20};
    case 21: return {f_unit_letter, 0x42};
    // A packed byte above 0x7f has to be stored as a negative number. 0xa2 - 256 is -94, and the
    // masks in cn_ask_question turn it back into low 2 and high 10.
    case 22: return {f_unit_letter, static_cast<std::int8_t>(0xa2 - 256)};
    case 23: return {f_unit_letter, static_cast<std::int8_t>(0xa4 - 256)};
    case 49: return {f_unit_letter, 0x40};
    case 50: return {f_unit_letter, static_cast<std::int8_t>(0xa0 - 256)};
    case 24: return {f_size_at_most, 4};
    case 25: return {f_size_at_most, 10};
    // Each pair of cases shares a parameter: the first number asks about the units before, the
    // second about those after.
    case 26: case 30: return {q == 26 ? f_before_at_most : f_after_at_most, 0x40};
    case 27: case 31: return {q == 27 ? f_before_at_most : f_after_at_most, 0x42};
    case 28: case 32: return {q == 28 ? f_before_at_most : f_after_at_most, static_cast<std::int8_t>(0xa2 - 256)};
    case 29: case 33: return {q == 29 ? f_before_at_most : f_after_at_most, static_cast<std::int8_t>(0xa4 - 256)};
    case 51: case 52: return {q == 51 ? f_before_at_most : f_after_at_most, 0x20};
    case 34: return {f_pos, 0};
    case 35: return {f_pos_range, 0};
    case 36: return {f_after_nucleus, 0};
    case 37: return {f_level_before_eq, 0};
    case 38: return {f_level_before_le, 0};
    case 39: return {f_level_after_eq, 0};
    case 40: return {f_level_after_le, 0};
    case 41: return {f_word_before_eq, 0};
    case 42: return {f_word_before_le, 0};
    case 43: return {f_word_after_eq, 0};
    case 44: return {f_word_after_le, 0};
    case 45: return {f_size_within, 10};
    case 46: return {f_size_at_least, 10};
    case 87: return {f_position_byte, 0};
    case 88: return {f_further, 0};
    // Numbers 53 to 86 land here and answer 0 for every value.
    default: return {f_false, 0};
  }
}

struct question_table {
  row rows[cn_question_count];
  constexpr question_table() : rows{} {
    for (int q = 0; q < cn_question_count; ++q) rows[q] = make_row(q);
  }
};
constexpr question_table questions;

// Questions that answer 0 at once when the current unit is phone_sil. Those on codes and classes,
// 2 to 7, are left out, so they can still recognise the silence itself or look at its neighbours.
bool silence_tested(int q) { return q == 0 || q == 1 || (q >= 8 && q <= 35) || (q >= 37 && q <= 52) || q == 88; }

// Gives 0 off either end, so the tone questions need no range check of their own.
int tone_of(const cn_sentence* s, int k) { return k >= 0 && k < s->syllable_count ? s->syllables[k].tone : 0; }

}  // namespace

// Tests a phone against a name list (c up to 241) or a computed class (246 to 255). The limits on
// g are checked before the index and shift, so a negative or too large code is in no list.
bool phone_in_class(int g, int c) {
  if (c < 0 || c > 255) return false;
  const bool english = g >= 81 && g <= 127;
  if (c <= 241) return g >= 0 && g < 256 && (classes().bits[c][g >> 3] >> (g & 7) & 1) != 0;
  switch (c) {
    case 246: return english;
    // Codes 81 to 127 are kept out of 247 and 248; 249 and 250 ask the same about them.
    case 247: return phone_is_initial(g) && !english;
    case 248: return phone_is_nucleus(g) && !english;
    // Codes 89, 103, 105 and 106 count on the nucleus side: 249 refuses them and 250 accepts them,
    // whatever phone_is_initial says.
    case 249: return english && phone_is_initial(g) && g != 103 && g != 105 && g != 106 && g != 89;
    case 250: return english && (phone_is_nucleus(g) || g == 103 || g == 105 || g == 106 || g == 89);
    case 251: return g == phone_sp || g == phone_sil;
    case 252: return g == phone_head || g == phone_sil;
    case 253: return g == phone_head || g == phone_tail;
    case 254: return g == phone_sil || g == phone_tail;
    case 255: return g >= phone_sp && g <= phone_tail;
    default: return false;  // 242-245
  }
}

bool stress_in_class(int t, int c) {
  if (c < 0 || c >= 20 || t == 0) return false;
  for (std::uint8_t x : tone_lists[c])
    if (x == t) return true;
  return false;
}

int cn_phone_class_unknown_names() { return classes().unknown; }

int is_blank(const char* text) {
  if (text == nullptr) return 0;
  if (text[0] == 0x20) return -1;
  // The second byte is read only after a first byte of 0xa1, so an empty string isn't read past
  // its terminator.
  if (static_cast<unsigned char>(text[0]) == 0xa1 && static_cast<unsigned char>(text[1]) == 0xa1) return 1;
  return 0;
}

// Callers may pass -1 or an index past the end and get 0. The test against cn_max_units holds even
// if unit_count is larger.
int cn_unit_code(const cn_sentence* s, int unit) {
  return s != nullptr && unit >= 0 && unit < s->unit_count && unit < cn_max_units ? s->units[unit] : 0;
}

// Looks for a nucleus from the syllable's first unit up to the given one. The syllable ends where
// the next one starts, or at unit_count for the last; a unit in front of the syllable gives false.
bool cn_after_nucleus(const cn_sentence* s, int k, int unit) {
  if (k < 0 || k >= s->syllable_count) return false;
  const int first = s->syllables[k].first_unit;
  const int end = k + 1 < s->syllable_count ? s->syllables[k + 1].first_unit : s->unit_count;
  for (int i = first; i < end && i <= unit; ++i)
    if (phone_is_nucleus(cn_unit_code(s, i))) return true;
  return false;
}

int cn_ask_question(cn_question_ctx* c, int q) {
  if (c == nullptr || c->sentence == nullptr || q < 0 || q >= cn_question_count) return 0;
  const row r = questions.rows[q];
  // Written before the silence test, so the context carries the new parameter even when that test
  // answers 0.
  c->parameter = r.parameter;
  const cn_sentence* s = c->sentence;
  const int u = cn_unit_code(s, c->unit);
  if (u == phone_sil && silence_tested(q)) return 0;
  const int p = c->parameter;
  const int v = c->value;
  // An unsigned byte in the context, so the cases below test k only against the upper end.
  const int k = c->syllable;
  const int low = p & 15, high = (p >> 4) & 15;
  switch (r.function) {
    // True for a nucleus with no initial in front of it; at unit 0 the unit before reads as code
    // 0.
    case f_zero_initial: return phone_is_nucleus(u) && !phone_is_initial(cn_unit_code(s, c->unit - 1));
    // Here the node's value is itself the signed offset: 255 looks at the previous unit.
    case f_kind1: return phone_kind(cn_unit_code(s, c->unit + static_cast<std::int8_t>(c->value))) == 1;
    case f_code: return cn_unit_code(s, c->unit + p) == v;
    case f_class: return phone_in_class(cn_unit_code(s, c->unit + p), v);
    case f_tone:
    case f_tone_class: {
      int tone = 0;
      // A pause comes after syllable k and has tone 0 itself. Offset -1 from it therefore means
      // syllable k, and -2 means k - 1, while +1 still means k + 1.
      if (u == phone_sp && p == 0) tone = 0;
      else tone = tone_of(s, u == phone_sp && p < 0 ? k + p + 1 : k + p);
      return r.function == f_tone ? tone == v : stress_in_class(tone, v);
    }
    case f_tone_pair: {
      if (u == phone_sp) return 0;
      // A value below 16 asks for the same tone twice, so 3 means 3 then 3. From 16 on the low
      // half is the first tone and the high half the second: 0x32 asks for 2 then 3.
      const int second = v < 16 ? v & 15 : v >> 4;
      // Only the low four bits of a tone byte count here, so 18 compares as 2.
      return (tone_of(s, k + p) & 15) == (v & 15) && (tone_of(s, k + p + 1) & 15) == second;
    }
    case f_position_code: return cn_kind_matches(cn_position_code(s, k), v);
    case f_phone_letter: return cn_phone_letter(s, k, c->unit) == v;
    case f_unit_letter: return cn_unit_letter(s, k, low, high) == v;
    case f_size_at_most: return cn_unit_size(s, k, p) <= v;
    case f_before_at_most: return cn_units_before(s, k, low, high) <= v;
    case f_after_at_most: return cn_units_after(s, k, low, high) <= v;
    case f_pos: return k < s->syllable_count && s->syllables[k].pos == v;
    case f_pos_range: return k < s->syllable_count && in_range_table(s->syllables[k].pos, v);
    case f_after_nucleus: {
      // Codes up to 80 answer 0 whatever v is. A pause is judged by the unit in front of it, which
      // has to pass the same test.
      if (u <= 80) return 0;
      int unit = c->unit;
      if (u == phone_sp) {
        unit = c->unit - 1;
        if (cn_unit_code(s, unit) <= 80) return 0;
      }
      // v picks the side: non-zero asks for a unit at or after the nucleus, 0 for one before it.
      return cn_after_nucleus(s, k, unit) ? v != 0 : v == 0;
    }
    case f_level_before_eq: return k < s->syllable_count && s->syllables[k].level == v;
    case f_level_before_le: return k < s->syllable_count && s->syllables[k].level <= v;
    // The level in front of a syllable is stored on that syllable, so questions about what follows
    // read k + 1 and answer 0 at the last syllable.
    case f_level_after_eq: return k + 1 < s->syllable_count && s->syllables[k + 1].level == v;
    case f_level_after_le: return k + 1 < s->syllable_count && s->syllables[k + 1].level <= v;
    case f_word_before_eq:
    case f_word_before_le:
    case f_word_after_eq:
    case f_word_after_le: {
      // For a syllable of another kind both the equal and the at-most forms answer 0.
      if (k >= s->syllable_count || s->syllables[k].kind != 2) return 0;
      const bool before = r.function == f_word_before_eq || r.function == f_word_before_le;
      const int level = before ? cn_level_before_word(s, k) : cn_level_after_word(s, k);
      return r.function == f_word_before_eq || r.function == f_word_after_eq ? level == v : level <= v;
    }
    case f_size_within: {
      const int n = cn_unit_size(s, k, p);
      // v packs a range with the minimum in the low half: 0x52 accepts sizes 2 to 5.
      return n >= (v & 15) && n <= (v >> 4);
    }
    case f_size_at_least: return cn_unit_size(s, k, p) >= v;
    case f_position_byte: return cn_position_byte(s, k) == v;
    case f_further: return k < s->syllable_count && s->syllables[k].tag == v;
    default: return 0;
  }
}
