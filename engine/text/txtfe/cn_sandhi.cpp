/*
 * Rewrites the tone codes of an analysed phrase in place, in three passes whose order matters.
 * fe_cn_tone_sandhi first neutralises a closing particle, then has fe_cn_third_tone change third
 * tones word by word, and last lets yi_bu choose tones for two characters from the tones that by
 * then stand after them. Codes 5 to 9 carry tones 1 to 5, and 10 to 14 are the same tones in
 * marked form. The passes leave syllables flagged fe_cn_fixed alone, and a context status of 0
 * means failure and stops the work.
 */
#include "engine/text/txtfe/cn_sandhi.h"

#include "engine/text/txtfe/cn_lexicon.h"

namespace txtfe {

namespace {

const char particles[][3] = {"\xb0\xa1", "\xb0\xc8", "\xb0\xc9", "\xb9\xfe", "\xbf\xa9", "\xc0\xb2", "\xc1\xa4", "\xc2\xbe",
                             "\xc2\xf0", "\xc4\xc4", "\xc4\xc5", "\xc4\xd8", "\xc5\xb6", "\xce\xd8", "\xcd\xdb", "\xd1\xbd",
                             "\xdf\xb7", "\xdf\xb9", "\xdf\xba", "\xdf\xc0", "\xdf\xc2", "\xdf\xcf", "\xdf\xed"};
constexpr char yi[3] = "\xd2\xbb", bu[3] = "\xb2\xbb", di[3] = "\xb5\xda", hao[3] = "\xba\xc5", yue[3] = "\xd4\xc2",
               zhi[3] = "\xd6\xc1", ri[3] = "\xc8\xd5", dian[3] = "\xb5\xe3", bai[3] = "\xb0\xd9", qian[3] = "\xc7\xa7",
               ling[3] = "\xc1\xe3", wan[3] = "\xcd\xf2", yi_hundred_million[3] = "\xd2\xda";

// The tone (1-4, 5 neutral; 0 none) of a tone code, marked or not.
int tone_of(std::uint8_t code) {
  if (code >= 10 && code <= 14) code = static_cast<std::uint8_t>(code - 5);
  return code >= 5 && code <= 9 ? code - 4 : 0;
}

const std::uint8_t* char_at(const fe_cn_phrase* p, int s) { return p->t.text + p->a.syll[s].text_offset; }
bool fixed(const fe_cn_phrase* p, int s) { return (p->a.flags[s] & fe_cn_fixed) != 0; }
bool number_char(const std::uint8_t* c) { return fe_cn_is_digit(c) || fe_cn_is_unit(c); }
void set_tone(fe_cn_phrase* p, int s, int tone) { p->a.syll[s].tone = static_cast<std::uint8_t>(tone + 4); }
// Takes 1 off the code instead of storing a new one, so a marked code stays marked: 7 becomes 6
// and 12 becomes 11. set_tone writes the unmarked form.
void lower(fe_cn_phrase* p, int s) {
  if (!fixed(p, s) && tone_of(p->a.syll[s].tone) == 3) --p->a.syll[s].tone;
}

// The length of the word (by a structure array) that starts at s.
int span(const std::int8_t* structure, int s, int count) {
  int n = 1;
  while (s + n < count && structure[s + n] < 0) ++n;
  return n;
}

// The start of the word holding s.
int word_start(const std::int8_t* structure, int s) {
  while (s > 0 && structure[s] < 0) --s;
  return s;
}

void yi_bu(fe_cn_phrase* p) {
  fe_cn_analysis& a = p->a;
  for (int s = 0; s + 1 < a.count; ++s) {
    if (a.syll[s].kind != 1 || fixed(p, s)) continue;
    const int start = word_start(a.word, s);
    const int length = span(a.word, start, a.count);
    const bool inside = s + 1 < start + length;
    // At the end of a word only a one-syllable word adapts to what follows; the last syllable of a
    // longer word keeps its tone.
    if (!inside && length != 1) continue;
    const std::uint8_t* c = char_at(p, s);
    const int n = s + 1;
    const std::uint8_t* nc = char_at(p, n);
    const int nt = tone_of(a.syll[n].tone);
    if (fe_cn_is_char(c, bu)) {
      if (nt == 4) set_tone(p, s, 2);
      continue;
    }
    if (!fe_cn_is_char(c, yi)) continue;
    if (nt == 5) {
      set_tone(p, s, 1);
      continue;
    }
    if (fe_cn_is_char(nc, hao) || fe_cn_is_char(nc, yue) || fe_cn_is_char(nc, zhi)) {
      set_tone(p, s, 1);
      continue;
    }
    if (fe_cn_is_char(nc, ri)) {
      set_tone(p, s, s == 0 && a.count == 2 ? 2 : 1);
      continue;
    }
    const bool has_p = s > 0;
    const std::uint8_t* pc = has_p ? char_at(p, s - 1) : nullptr;
    const bool after_di = has_p && s - 1 >= start && fe_cn_is_char(pc, di) && !fe_cn_is_unit(nc);
    const bool n_dian = fe_cn_is_char(nc, dian);
    const bool p_number = has_p && number_char(pc);
    const bool big_p = has_p && (fe_cn_is_char(pc, ling) || fe_cn_is_char(pc, wan) || fe_cn_is_char(pc, yi_hundred_million));
    if (!after_di && (!has_p || !p_number || (!n_dian && big_p))) {
      if (!n_dian) {
        // The fourth tone is tested before the number characters, so a following unit read with
        // tone 4 gives 2 here and not 1.
        if (nt == 4) set_tone(p, s, 2);
        else if (number_char(nc)) set_tone(p, s, fe_cn_is_char(nc, bai) || fe_cn_is_char(nc, qian) ? 4 : 1);
        else if (!has_p || !p_number) set_tone(p, s, 4);
        else set_tone(p, s, 1);
      } else {
        const int after = a.syll[n].text_offset + 2;
        const bool digit_after = after + 1 < p->t.length && fe_cn_is_digit(p->t.text + after);
        // Tone 1 needs both dian as the last syllable and a digit right after it in the text;
        // otherwise the result is 4.
        set_tone(p, s, n + 1 < a.count || !digit_after ? 4 : 1);
      }
    } else {
      set_tone(p, s, 1);
    }
  }
}

bool is_particle(const std::uint8_t* c) {
  for (const auto& q : particles)
    if (fe_cn_is_char(c, q)) return true;
  return false;
}

}  // namespace

void fe_cn_third_tone(fe_cn_res* res, fe_cn_phrase* p, fe_context* context) {
  fe_cn_analysis& a = p->a;
  for (int s = 0; s < a.count && context->status != 0;) {
    const int n = span(a.pword, s, a.count);
    bool hanzi = n >= 2;
    for (int i = 0; i < n && hanzi; ++i) hanzi = a.syll[s + i].kind == 1;
    if (!hanzi) {
      s += n;
      continue;
    }
    int tones[fe_cn_max_syllables];
    // The tones are copied before any change, so the rules compare the original tones and not ones
    // already lowered.
    for (int i = 0; i < n; ++i) tones[i] = tone_of(a.syll[s + i].tone);
    if (n == 3 && tones[0] == 3 && tones[1] == 3 && tones[2] == 3) {
      // Three third tones become 2-2-3, or 3-2-3 when the first one stays. Unless the structure
      // mark or a fixed reading settles that, a lookup of the last two syllables decides: a
      // nonzero entry[1] keeps the first as it is.
      lower(p, s + 1);
      bool first_stays = static_cast<std::uint8_t>(a.pword[s]) == 0x13 || fixed(p, s);
      if (!first_stays) {
        fe_cn_match m;
        fe_cn_lookup(res, context, char_at(p, s + 1), 2, &m);
        if (context->status == 0) return;
        first_stays = m.entry[1] != 0;
      }
      if (!first_stays) {
        lower(p, s);
        a.flags[s + 2] |= fe_cn_fixed;
      }
    } else if (n == 4 && tones[1] == 3 && tones[2] == 3 && tones[3] == 3) {
      // Four syllables are treated as two pairs: 3-3-3-3 becomes 2-3-2-3, and 1-3-3-3 becomes
      // 1-3-2-3.
      if (tones[0] == 3) lower(p, s);
      lower(p, s + 2);
    } else {
      // A third tone directly before another is lowered, so five in a row become 2-2-2-2-3.
      for (int i = n - 2; i >= 0; --i)
        if (tones[i] == 3 && tones[i + 1] == 3) lower(p, s + i);
    }
    s += n;
  }
}

void fe_cn_tone_sandhi(fe_context* context, fe_cn_res* res, fe_cn_phrase* p) {
  if (res->mode != 1 || context->status == 0) return;
  fe_cn_analysis& a = p->a;
  if (a.count == 0) return;
  if (a.count == 1) {
    if (a.syll[0].kind == 1 && a.syll[0].tone >= 10 && a.syll[0].tone <= 14) a.syll[0].tone -= 5;
    return;
  }
  const int last = a.count - 1;
  // Comes before the third-tone pass so that a particle stored with tone 3 no longer lowers the
  // syllable before it.
  if (!fixed(p, last) && a.syll[last].kind == 1 && is_particle(char_at(p, last))) a.syll[last].tone = 9;
  fe_cn_third_tone(res, p, context);
  if (context->status == 0) return;
  yi_bu(p);
}

}  // namespace txtfe
