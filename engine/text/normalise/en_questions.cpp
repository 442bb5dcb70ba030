/*
 * Answers yes or no to a numbered question about the current phone, its syllable and its word, or
 * their neighbours, in an utterance. ask_question looks up the question's function, parameter and
 * variant, derives a feature from the utterance and tests it against the value in the context.
 * Syllable spans and the larger units come from view, which reads the break level stored with each
 * syllable. When the position is a pause or not a real phone, most functions accept just one
 * reserved value in place of the feature.
 */
#include "engine/text/normalise/en_questions.h"

#include "engine/text/normalise/phones.h"

namespace {

struct question_row {
  std::uint8_t function;
  // Either a signed offset from the current phone, syllable or word, or two packed levels: the
  // inner unit in the low four bits, the enclosing one in the high four.
  std::int8_t parameter;
  std::uint8_t variant;
};

// The 88 questions: function, parameter byte, variant of the function.
constexpr question_row questions[question_count] = {
    {1, 0, 0},     {1, 0, 0},     {2, -1, 0},    {2, 0, 0},     {2, 1, 0},     {3, -1, 0},    {3, 0, 0},
    {3, 1, 0},     {4, -2, 0},    {4, -1, 0},    {4, 0, 0},     {4, 1, 0},     {4, 2, 0},     {5, -1, 0},
    {5, 0, 0},     {5, 1, 0},     {1, -1, 0},    {1, 1, 0},     {1, 0, 0},     {6, 0, 0},     {7, 0x20, 0},
    {7, 0x42, 0},  {7, -0x5e, 0}, {7, -0x5c, 0}, {1, 4, 0},     {1, 10, 0},    {8, 0x40, 0},  {8, 0x42, 0},
    {8, -0x5e, 0}, {8, -0x5c, 0}, {9, 0x40, 0},  {9, 0x42, 0},  {9, -0x5e, 0}, {9, -0x5c, 0}, {1, 0, 0},
    {1, 0, 0},     {10, 0, 0},    {1, 0, 0},     {1, 0, 0},     {1, 0, 0},     {1, 0, 0},     {1, 0, 0},
    {1, 0, 0},     {1, 0, 0},     {1, 0, 0},     {1, 10, 0},    {1, 10, 0},    {5, -2, 0},    {5, 2, 0},
    {7, 0x40, 0},  {7, -0x60, 0}, {8, 0x20, 0},  {9, 0x20, 0},  {11, -1, 0},   {11, 0, 0},    {11, 1, 0},
    {12, -1, 0},   {12, 0, 0},    {12, 1, 0},    {13, 0, 0},    {13, 0, 1},    {13, 0, 2},    {13, 0, 3},
    {14, 0x40, 0}, {14, -0x60, 0}, {14, 0x42, 0}, {14, -0x5e, 0}, {15, 0, 0},   {15, 0, 1},    {15, 0, 2},
    {15, 0, 3},    {16, 0, 0},    {16, 0, 1},    {17, -2, 0},   {17, -1, 0},   {17, 0, 0},    {17, 1, 0},
    {17, 2, 0},    {18, -2, 0},   {18, -1, 0},   {18, 0, 0},    {18, 1, 0},    {18, 2, 0},    {19, 0x40, 0},
    {19, 0x40, 1}, {19, 0x40, 2}, {19, 0x40, 3}, {20, 0, 0}};

bool real_phone(int p) { return p >= 1 && p <= 47; }

int map_level(int nibble) {
  switch (nibble) {
    // A nibble of 0 stands for level 1, the smallest unit; nibbles not listed here give 0.
    case 0: return 1;
    case 2: case 3: case 4: case 8: case 10: return nibble;
    default: return 0;
  }
}

struct view {
  const utterance* u;
  int count() const { return u->syllable_count; }
  // The level is that of the break after syllable k. Outside the utterance it is 10, the highest
  // that map_level gives, so the utterance's ends close units of every size.
  int level(int k) const { return k < 0 || k >= u->syllable_count ? 10 : u->syllables[k].level; }
  int first_phone(int k) const { return u->syllables[k].first_phone; }
  // One past the syllable's last phone; the last syllable runs to the end of the phones.
  int end_phone(int k) const { return k + 1 < u->syllable_count ? u->syllables[k + 1].first_phone : u->phone_count; }
  // The unit of `level` around syllable k: its first and last syllables.
  int unit_start(int k, int level_) const {
    while (k > 0 && this->level(k - 1) < level_) --k;
    return k;
  }
  int unit_end(int k, int level_) const {
    while (k < u->syllable_count - 1 && this->level(k) < level_) ++k;
    return k;
  }
  // Units of level `lu` from the start of the enclosing level-`le` unit to the one holding k.
  int units_before(int k, int lu, int le) const {
    const int start = unit_start(k, le);
    // Counting starts at 1 and adds one per break of at least lu before the current unit. In an
    // enclosing unit of syllables 4 to 9 with such breaks after 5 and 7, syllable 8 is in unit 3.
    int n = 1;
    for (int s = start; s < unit_start(k, lu); ++s)
      if (level(s) >= lu) ++n;
    return n;
  }
  int units_after(int k, int lu, int le) const {
    const int end = unit_end(k, le);
    int n = 1;
    for (int s = unit_end(k, lu); s < end; ++s)
      if (level(s) >= lu) ++n;
    return n;
  }
};

// A is a unit alone in its enclosing one, H the first, T the last and M one in between.
char position_letter(bool start, bool end) { return start && end ? 'A' : start ? 'H' : end ? 'T' : 'M'; }

int stress_code(int v) {
  switch (v) {
    case 1: return 0;
    case 2: return 10;
    case 3: return 9;
    case 4: return 1;
    // 255 is also what function 4 uses for a syllable outside the utterance, so a value outside
    // 1-4 asks whether there is no syllable there.
    default: return 255;
  }
}

}  // namespace

std::uint8_t phone_global_id(int phone) {
  if (phone >= 21 && phone <= 47) return static_cast<std::uint8_t>(80 + phone);
  // Phones 1-20 take the ids 81-100 in this order, so phone 2 is 87; phones 21-47 follow on as
  // 101-127.
  static constexpr std::uint8_t low[21] = {0, 81, 87, 88, 83, 90, 93, 95, 97, 98, 89, 99, 100, 86, 82, 84, 85, 91, 92, 94, 96};
  if (phone >= 1 && phone <= 20) return low[phone];
  switch (phone) {
    case en_phone_head: return phone_head;
    case en_phone_tail: return phone_tail;
    case en_phone_sil: return phone_sil;
    case en_phone_sp: return phone_sp;
    default: return 0;
  }
}

std::uint8_t phone_of_position(const utterance* utt, int phone, bool pause) {
  if (pause) return phone_sp;
  // A neighbour beyond either end has the id 0.
  if (phone < 0 || phone >= utt->phone_count) return 0;
  return phone_global_id(utt->phones[phone]);
}


bool ask_question(question_ctx* c, int q) {
  if (q < 0 || q >= question_count || c->utt == nullptr) return false;
  const question_row row = questions[q];
  // Written for every valid question, even one that is then answered no.
  c->parameter = row.parameter;
  const utterance* u = c->utt;
  const view w{u};
  const int p = row.parameter;
  const int v = c->value;
  const int phone = c->phone;
  const int here = phone < u->phone_count ? u->phones[phone] : 0;
  const bool is_phone = real_phone(here) && c->pause == 0;
  const int s = c->syllable;
  // The cast to an unsigned byte comes before the split, as the parameter may be negative: -0x5e
  // is the byte 0xa2, for units of level 2 inside level 10.
  const int lu = map_level(static_cast<std::uint8_t>(p) & 0xf);
  const int le = map_level(static_cast<std::uint8_t>(p) >> 4);
  switch (row.function) {
    case 1:
      // These rows answer no to every value but still count: questions are numbered by position,
      // so removing one would renumber those after it.
      return false;
    case 2:
    case 3: {
      int id = 0;
      if (c->pause != 0 && p == 0) {
        id = phone_sp;
      } else {
        // During a pause the current phone is the one before the pause. At phone 12 the previous
        // phone is therefore 12 itself, and the next is 13.
        int at = phone + p + (c->pause != 0 && p < 0 ? 1 : 0);
        const bool last_of_syllable = s < w.count() && phone + 1 == w.end_phone(s);
        const bool first_of_syllable = s < w.count() && phone == w.first_phone(s);
        // A break of exactly level 4 counts as a pause between two phones, so the neighbour across
        // it is the pause phone and not the next syllable's.
        if (c->pause == 0 && ((p == 1 && last_of_syllable && w.level(s) == 4) ||
                              (p == -1 && first_of_syllable && w.level(s - 1) == 4)))
          id = phone_sp;
        else
          id = phone_of_position(u, at, false);
      }
      return row.function == 2 ? id == v : phone_in_class(id, v);
    }
    case 4:
    case 5: {
      int t = s + p;
      // As with phones, a pause belongs to the syllable before it, so looking back one from the
      // pause means that syllable. The pause itself counts as unstressed.
      if (here == en_phone_sp && p < 0) ++t;
      int stress = t >= 0 && t < w.count() ? u->syllables[t].stress : 255;
      if (here == en_phone_sp && p == 0) stress = 0;
      return row.function == 4 ? stress == stress_code(v) : stress_in_class(stress, v);
    }
    case 6: {
      if (!is_phone) return v == 0;
      const int first = w.first_phone(s);
      const int end = w.end_phone(s);
      return position_letter(phone == first, phone + 1 == end) == v;
    }
    case 7: {
      if (!is_phone) return v == 0;
      const int a = w.unit_start(s, lu);
      const int b = w.unit_end(s, lu);
      // A unit opens its enclosing unit when the break before it is at least le, and closes it
      // when the break after it is.
      return position_letter(w.level(a - 1) >= le, w.level(b) >= le) == v;
    }
    case 8:
      if (!is_phone) return v == 0;
      // Counts are tested as upper limits; since they start at 1, the value 0 never fits a real
      // phone.
      return w.units_before(s, lu, le) <= v;
    case 9:
      if (!is_phone) return v == 0;
      return w.units_after(s, lu, le) <= v;
    case 10: {
      // The reserved value is 255 here because 0 is a real answer: the phone comes before the
      // vowel, or the syllable has none.
      if (!is_phone) return v == 255;
      const int nucleus = span_first_vowel(u, s);
      return (nucleus >= 0 && phone >= nucleus ? 1 : 0) == v;
    }
    case 11: {
      if (!is_phone) return v == 0;
      const int t = s + p;
      if (t < utt_leading_syllables || t >= w.count() - 2) return v == 0;
      // The neighbour must not lie across a break of level 8 or more. That break is stored with
      // the earlier syllable, which is t when looking back and s when looking ahead.
      if ((p < 0 && w.level(t) >= 8) || (p > 0 && w.level(s) >= 8)) return v == 0;
      return w.end_phone(t) - w.first_phone(t) <= v;
    }
    case 12: {
      if (!is_phone) return v == 0;
      int j = word_of_syllable(u, s) + p;
      if (j < 0 || j >= u->word_count) return v == 0;
      const int n = u->words[j].syllables;
      return n > 0 && n <= v;
    }
    case 13: {
      // The value packs a range of levels, lowest in the low nibble: 0x42 accepts 2 to 4, and 0x20
      // accepts 1 to 2.
      const int low = map_level(v & 0xf);
      const int high = map_level(v >> 4);
      int level = 0;
      if (row.variant < 2) {
        if (!is_phone) return v == 255;
        level = row.variant == 0 ? syl_level_before(u, s) : syl_level_after(u, s);
      } else if (!is_phone) {
        level = 15;
      } else {
        const int j = word_of_syllable(u, s);
        level = row.variant == 2 ? seg_level_before(u, j) : seg_level_after(u, j);
      }
      return level >= low && level <= high;
    }
    case 14: {
      // f units up to the current one, t = f + the units from the current one on (the current
      // counted twice): a unit alone in its enclosing unit has t = 2.
      if (v == 238 && is_phone) {
        const int f = w.units_before(s, lu, le);
        return f + w.units_after(s, lu, le) == 2;
      }
      int r = 15;
      if (is_phone) {
        const int f = w.units_before(s, lu, le);
        const int t = f + w.units_after(s, lu, le);
        // With a single unit the division below would be by zero.
        if (t == 2) return false;
        // Position in the enclosing unit on a scale of 0 to 10, rounded. For the third of five
        // units f = 3 and t = 6: 640 / 4 + 16 = 176, shifted right by 5 gives 5. The first unit
        // gives 0 and the last 10.
        r = ((f * 320 - 320) / (t - 2) + 16) >> 5;
      }
      // The nibbles are used as they are, not through map_level, so a range can reach 15, the
      // value for a position that is no phone.
      return r >= (v & 0xf) && r <= (v >> 4);
    }
    case 15:
    case 19: {
      if (!is_phone) return v == 0;
      // Function 15 looks for stressed syllables and function 19 for accented ones; the counting
      // is the same.
      auto marked = [&](int k) {
        return row.function == 15 ? u->syllables[k].stress == stress_primary || u->syllables[k].stress == stress_secondary
                                  : u->syllables[k].accent != 0;
      };
      if (row.variant < 2) {
        if (syl_level_before(u, s) > 3) return v == 255;
        int n = 0;
        if (row.variant == 0)
          for (int k = s - 1; k >= 0 && w.level(k) < 4; --k) n += marked(k);
        else
          for (int k = s + 1; k < w.count() && w.level(k - 1) < 4; ++k) n += marked(k);
        return n <= v;
      }
      int d = 0;
      bool edge = true;
      if (row.variant == 2) {
        // The distance includes the marked syllable: if the one before is unmarked and the next
        // one back is marked, d is 2.
        for (int k = s - 1; k >= 0 && w.level(k) < 4; --k)
          if (++d, marked(k)) {
            edge = false;
            break;
          }
      } else {
        for (int k = s + 1; k < w.count() && w.level(k - 1) < 4; ++k)
          if (++d, marked(k)) {
            edge = false;
            break;
          }
      }
      // Values from 128 up ask only whether there is a marked syllable on that side: without one
      // the answer is no, and with one the capped distance is always within them.
      if (edge) return v < 128;
      return (d > 15 ? 15 : d) <= v;
    }
    case 16: {
      if (!is_phone) return v == 0;
      int nucleus = span_first_vowel(u, s);
      // A syllable without a vowel is represented by its last phone.
      if (nucleus < 0) nucleus = w.end_phone(s) - 1;
      const int id = phone_of_position(u, nucleus, false);
      return row.variant == 0 ? id == v : phone_in_class(id, v);
    }
    case 17: {
      const int t = s + p;
      if (t < utt_leading_syllables || t >= w.count() - 2) return v == 255;
      // 255 is kept for syllables out of range; without this line it would count as "accented"
      // below.
      if (v == 255) return false;
      return (u->syllables[t].accent != 0) == (v != 0);
    }
    case 18: {
      if (!is_phone) return v == 0;
      // The tone is read from the last syllable of the level 4 unit, so all syllables of that unit
      // get the same answer.
      const int last = w.unit_end(s, 4);
      return (u->syllables[last].tone != 0) == (v != 0);
    }
    case 20: {
      if (!is_phone) return v == 0;
      const int j = word_of_syllable(u, s);
      return j >= 0 && u->words[j].letters_flag == v;
    }
    default:
      return false;
  }
}
