/*
 * Turns English letters in a chunk, or a string of phone codes, into syllable records. Each word
 * is spelled letter by letter, expanded from the lexicon, or pronounced by letter-to-sound rules.
 * Its units are appended to en_units, the syllable cutter writes records that point into them, and
 * the layout step adds words, groups and text offsets. Records are written past syllable_count,
 * closed by one extra record whose first_unit marks the end, and the count moves on last. The
 * English models must be loaded for the letter path; without them that path does nothing.
 */
#include "engine/text/normalise/cn_english.h"

#include <cstring>

#include "engine/text/normalise/cn_lexicon.h"
#include "engine/text/normalise/cn_stage.h"
#include "engine/text/normalise/en_letters.h"
#include "engine/text/normalise/en_lexicon.h"
#include "engine/text/normalise/en_lts.h"
#include "engine/text/normalise/en_questions.h"
#include "engine/text/normalise/en_scan.h"
#include "engine/text/normalise/en_utterance.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/phones.h"
#include "engine/text/normalise/pool.h"
#include "engine/text/normalise/resource.h"

namespace {

// Global phone numbers of the English phones the syllable rules name.
enum : std::uint8_t {
  g_s = 81, g_z = 84, g_r = 89, g_f = 90, g_v = 91, g_b = 92, g_p = 93, g_d = 94, g_t = 95, g_g = 96, g_k = 97,
  g_m = 101, g_n = 102, g_l = 103, g_ng = 104, g_y = 105, g_w = 106
};

// Longest group a word may have. The prosodic byte keeps the syllable count in its low four bits,
// so 15 is the largest value that fits.
constexpr int group_size = 15;
constexpr int max_units_per_word = 2 * 24 + 16;

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool nucleus(int u) { return phone_is_nucleus(u); }
bool initial(int u) { return phone_is_initial(u); }
bool wy(int u) { return u == g_w || u == g_y; }

// Syllable tones carry English stress: 2 primary, 3 secondary, 4 weak, 1 for anything else.
std::uint8_t tone_of_stress(int stress) {
  return stress == stress_primary ? 2 : stress == stress_secondary ? 3 : stress == stress_weak ? 4 : 1;
}

// The extra 1 keeps a place for the closing record after the last syllable; units have no such
// record and may fill their array exactly.
bool room(const cn_chunk* c, int syllables, int units) {
  return c->syllable_count + syllables + 1 < cn_max_syllables && c->en_unit_count + units <= cn_max_units;
}

// A new English syllable record at k.
void new_syllable(cn_chunk* c, int k, int first_unit, std::uint8_t tone) {
  cn_syllable& y = c->syllables[k];
  // Clearing the whole record also resets flags and level, so nothing from an earlier use of the
  // slot survives.
  std::memset(&y, 0, sizeof y);
  y.first_unit = static_cast<std::uint16_t>(first_unit);
  y.kind = 2;
  y.tone = tone;
  c->letters[k] = 0;
}

// The letters of a word read one by one at the chunk's next unit; answers the syllables written.
int spell(cn_chunk* c, const char* word, int length) {
  std::uint8_t units[6 * 24];
  int n = 0;
  for (int i = 0; i < length && i < 24; ++i) {
    if (!is_letter(word[i])) continue;
    std::uint8_t one[8];
    const int k = en_spell_letters(word + i, 1, one);
    // The units are gathered in a local buffer first, so the test adds those collected so far (n)
    // to the chunk's own count.
    if (k <= 0 || !room(c, 2, n + k)) break;  // a full chunk keeps what was written
    std::memcpy(units + n, one, static_cast<std::size_t>(k));
    n += k;
  }
  if (n == 0) return 0;
  std::memcpy(c->en_units + c->en_unit_count, units, static_cast<std::size_t>(n));
  const int made = en_letters_layout(c, word, length, c->syllable_count, c->en_unit_count, n);
  // The layout cleared these marks through new_syllable, so they can be set only after it has run.
  for (int k = 0; k < made; ++k) c->letters[c->syllable_count + k] = 1;
  return made;
}

// Word length, grouping, text offsets and boundaries of a word's syllables [m, m + count).
void lay_out_groups(cn_chunk* c, int m, int count, int start, int end, std::uint32_t entry) {
  // A word over 15 syllables becomes several words: 20 syllables give groups of 15 and 5,
  // word_count rises by two, and no piece keeps the lexicon entry.
  const bool split = count > group_size;
  for (int a = m; a < m + count; a += group_size) {
    const int n = m + count - a < group_size ? m + count - a : group_size;
    for (int k = a; k < a + n; ++k) {
      // word_length repeats n on the whole group while prosodic counts down from its start: three
      // syllables get 3, 3, 3 and 3, -1, -2.
      c->word_length[k] = static_cast<std::int8_t>(n);
      c->prosodic[k] = static_cast<std::int8_t>(k == a ? n : -(k - a));
      c->syllables[k].text_offset = static_cast<std::uint16_t>(start);
      c->syllables[k].word = static_cast<std::uint8_t>(c->word_count);
      c->word_id[k] = 0;
    }
    if (!split) c->word_id[a] = entry;
    // The level before the group (the level after the syllable before it) is 2 unless fixed.
    if ((c->syllables[a].flags & cn_flag_fixed) == 0 && a > 0) c->syllables[a - 1].level = 2;
    ++c->word_count;
  }
  const int last = m + count - 1;
  if ((c->syllables[last].flags & cn_flag_fixed) == 0) c->syllables[last].level = 2;
  // The closing record takes the word's end offset, so the text span of the last word can be read
  // like that of the others.
  c->syllables[m + count].text_offset = static_cast<std::uint16_t>(end);
}

}  // namespace

// Answers -1 when the byte is in the set and 0 when not, so callers compare with 0.
int bytes_has(int count, std::uint8_t byte, const std::uint8_t* set) {
  for (int i = 0; i < count; ++i)
    if (set[i] == byte) return -1;
  return 0;
}

// The comparison is case-sensitive: "US" and "IT" answer -1 and are spelled, while "us" and "it"
// answer 0 and go on to the lexicon.
int en_is_short_acronym(const char* word, int length) {
  static const char* const list[18] = {"AR",  "ED",  "IT",  "US",  "ASP", "CAD", "DIM", "IDE", "LED",
                                       "MAC", "MIN", "POP", "RIA", "SAR", "SCI", "SHE", "SIM", "WAP"};
  if (length < 2 || length > 3) return 0;
  for (const char* a : list)
    if (static_cast<int>(std::strlen(a)) == length && std::memcmp(a, word, static_cast<std::size_t>(length)) == 0) return -1;
  return 0;
}

// Converts in place, so the buffer must not be read as English phone numbers afterwards. Numbers
// from 48 up become 0.
void en_phones_to_units(std::uint8_t* phones, int count) {
  for (int i = 0; i < count; ++i) phones[i] = phones[i] >= 48 ? 0 : phone_global_id(phones[i]);
}

// Reverse of the conversion above, by searching the 47 phones. A unit with no English phone gives
// 0 instead of being dropped, which keeps positions aligned with the syllables' first units.
void units_to_en_phones(const std::uint8_t* units, int count, std::uint8_t* out) {
  for (int i = 0; i < count; ++i) {
    out[i] = 0;
    if (units[i] < 81 || units[i] > 127) continue;
    for (int p = 1; p < 48; ++p)
      if (phone_global_id(p) == units[i]) {
        out[i] = static_cast<std::uint8_t>(p);
        break;
      }
  }
}

// Lays out spelled letters by a fixed unit count per letter, which has to agree with what
// en_spell_letters produced. For "AW" starting at unit 10, A begins at 10, the two syllables of W
// at 11 and 14, and the closing record stands at 17.
int en_letters_layout(cn_chunk* c, const char* letters, int count, int first_syllable, int first_unit, int unit_count) {
  int k = first_syllable;
  int v = first_unit;
  // At the last admitted k, W still has room for its second syllable and for the closing record.
  for (int i = 0; i < count && k + 2 < cn_max_syllables; ++i) {
    if (!is_letter(letters[i])) continue;
    const char up = static_cast<char>(letters[i] >= 'a' ? letters[i] - 32 : letters[i]);
    new_syllable(c, k++, v, 2);
    if (up == 'A' || up == 'E' || up == 'I' || up == 'O') {
      v += 1;
    } else if (up == 'Q' || up == 'X') {
      v += 3;
    } else if (up == 'W') {
      new_syllable(c, k++, v + 3, 1);
      v += 6;
    } else {
      v += 2;
    }
  }
  c->syllables[k].first_unit = static_cast<std::uint16_t>(first_unit + unit_count);
  return k - first_syllable;
}

// Cuts a run of units into syllables. A mark at i means that units i and i + 1 stay together; the
// passes add marks from the surest joins to the leftovers, and each position left unmarked becomes
// a cut. For nucleus, n, t, nucleus the marks fall at 0 and 2, giving two syllables of two units.
int en_unit_syllables(cn_chunk* c, int first_syllable, int first_unit, int n, const std::uint8_t* stress) {
  if (n <= 0) return 0;
  const std::uint8_t* u = c->en_units + first_unit;
  // A single unit has no neighbour to join. Without stress data it gets tone 1, with primary
  // stress 2, with any other stress 4.
  if (n == 1) {
    new_syllable(c, first_syllable, first_unit, stress == nullptr ? 0 : stress[0] == stress_primary ? 2 : 4);
    if (c->syllables[first_syllable].tone == 0) c->syllables[first_syllable].tone = 1;
    c->syllables[first_syllable + 1].first_unit = static_cast<std::uint16_t>(first_unit + 1);
    return 1;
  }
  std::uint8_t mark[max_units_per_word + 2] = {};
  if (n > max_units_per_word) n = max_units_per_word;
  // Positions outside 0 .. n - 2 count as unmarked, so the passes may look one past either end.
  auto marked = [&](int i) { return i >= 0 && i + 1 < n && mark[i] != 0; };
  // Clusters and onsets.
  for (int i = 0; i + 1 < n; ++i) {
    // These pairs begin a syllable together, so no cut may fall between them.
    if (((u[i] == g_t || u[i] == g_d) && (u[i + 1] == g_r || u[i + 1] == g_w)) ||
        ((u[i] == g_k || u[i] == g_g) && u[i + 1] == g_w))
      mark[i] = 1;
    static const std::uint8_t before_l[9] = {g_k, g_p, g_g, g_b, g_s, g_w, g_z, g_v, g_f};
    if ((initial(u[i]) && u[i] != g_ng && nucleus(u[i + 1])) || (bytes_has(9, u[i], before_l) != 0 && u[i + 1] == g_l))
      mark[i] = 1;
  }
  // The main pass.
  for (int i = 0; i + 1 < n; ++i) {
    if (mark[i] != 0) continue;
    bool take = false;
    if (!marked(i + 1)) {
      // A nasal closes the syllable of the nucleus before it only when it is not already the onset
      // of what follows: nucleus, n, nucleus is cut before the n.
      if ((u[i + 1] == g_n || u[i + 1] == g_m || u[i + 1] == g_ng) && nucleus(u[i])) take = true;
      else if (wy(u[i]) && nucleus(u[i + 1])) take = true;
      else if (wy(u[i + 1]) && nucleus(u[i])) take = true;
      else if (u[i] != u[i + 1] && wy(u[i]) && wy(u[i + 1])) mark[i] = 1;
      else if (initial(u[i]) && u[i + 1] == g_l) take = true;
    } else {
      if (initial(u[i]) && (u[i + 1] == g_w || u[i + 1] == g_r)) take = true;
      else if (u[i + 1] == g_y && nucleus(u[i])) take = true;
    }
    if (take) {
      mark[i] = 1;
      // Skips the unit just joined, so that this pass does not also tie it to the unit after it.
      ++i;
    }
  }
  // A consonant with a cut on both sides goes to the syllable before it. The last unit counts as
  // having a cut after it, so a final consonant is attached here.
  for (int i = 0; i + 1 < n; ++i)
    if (!marked(i) && !marked(i + 1) && initial(u[i + 1])) mark[i] = 1;
  // Consonants still standing alone at the start of a piece go to the syllable after them: two
  // initials before a nucleus become one onset, even at the start of the word.
  for (int i = 0; i + 1 < n; ++i) {
    if (marked(i)) continue;
    if (i > 0 && marked(i - 1)) {
      // Two joined consonants with a cut before them have no nucleus of their own, so the pair is
      // tied to the next unit.
      if (i > 2 && mark[i - 1] == 1 && !marked(i - 2) && initial(u[i]) && initial(u[i - 1])) mark[i] = 1;
    } else if (initial(u[i])) {
      mark[i] = 1;
    }
  }
  // Cut at the unmarked positions.
  int k = first_syllable;
  new_syllable(c, k, first_unit, 0);
  for (int i = 0; i < n; ++i) {
    // Stress is given per unit, but only the nucleus's entry counts; with several nuclei in a
    // syllable the last one decides.
    if (stress != nullptr && nucleus(u[i])) c->syllables[k].tone = tone_of_stress(stress[i]);
    // When the syllable table is full no further cut is made and the remaining units stay in the
    // last syllable.
    if (i + 1 < n && !marked(i) && k + 2 < cn_max_syllables) new_syllable(c, ++k, first_unit + i + 1, 0);
  }
  const int made = k - first_syllable + 1;
  c->syllables[k + 1].first_unit = static_cast<std::uint16_t>(first_unit + n);
  for (int s = first_syllable; s <= k; ++s)
    if (c->syllables[s].tone == 0) c->syllables[s].tone = 1;
  return made;
}

// Builds prefix, stem and suffix phones with a stress value for each, then writes them as units at
// first_unit. It leaves en_unit_count alone; the caller advances it once the syllables are known
// to fit. False means that decoding the entry failed.
bool en_lex_expand(const char* word, const en_candidate& cand, int* unit_count, tfe_env* env, lexicon* lex,
                   const en_lts_model*, cn_chunk* c, int first_unit, std::uint32_t* entry, std::uint8_t* stress) {
  std::uint8_t phones[max_units_per_word];
  int count = 0;
  lexeme x{};
  char stem[32] = {};
  const int stem_length = cand.stem_length > 24 ? 24 : cand.stem_length;
  std::memcpy(stem, word + cand.prefix_length, static_cast<std::size_t>(stem_length));
  lexicon_decode(env, lex, cand.entry, &x, stem, stem_length);
  if (env->status == 0) return false;
  if (cand.prefix != 0) {
    const int n = en_prefix_phones(cand.prefix, word[cand.prefix_length], phones);
    // The prefix's first vowel takes secondary stress when the stem's primary stress is not on its
    // first vowel and the stem has no secondary stress: primary 1 qualifies, primary 0 does not.
    const bool late = x.primary != 255 && x.primary > 0 && x.secondary == 255;
    bool first_vowel = true;
    for (int i = 0; i < n; ++i) {
      const bool v = phones[i] >= 27 && phones[i] <= 47;
      stress[i] = late && v && first_vowel ? stress_secondary : stress_none;
      if (v) first_vowel = false;
    }
    count = n;
  }
  // The entry's stress positions are vowel numbers within the stem, so the prefix's vowels are not
  // counted.
  int vowel = 0;
  for (int i = 0; i < x.phone_count && count < max_units_per_word - 8; ++i) {
    phones[count] = x.phones[i];
    const bool v = x.phones[i] >= 27 && x.phones[i] <= 47;
    std::uint8_t s = stress_none;
    if (v) {
      if (vowel == x.primary || vowel == x.second_primary) s = stress_primary;
      else if (vowel == x.secondary) s = stress_secondary;
      else if (x.primary == 255 && vowel == 0) s = stress_weak;
      ++vowel;
    }
    stress[count++] = s;
  }
  // The suffix's phones depend on those before it, so it comes after the stem and before the
  // conversion to units. The stem loop stops 8 short of the buffer's end to leave it space.
  if (cand.suffix != 0) {
    std::uint8_t tail[16];
    const int n = en_suffix_phones(cand.suffix, phones, count, tail);
    for (int i = 0; i < n && count < max_units_per_word; ++i) {
      phones[count] = tail[i];
      stress[count++] = stress_none;
    }
  }
  if (c->en_unit_count + count > cn_max_units) count = cn_max_units - c->en_unit_count;
  en_phones_to_units(phones, count);
  std::memcpy(c->en_units + first_unit, phones, static_cast<std::size_t>(count > 0 ? count : 0));
  *unit_count = count;
  *entry = cand.entry;
  return true;
}

// Sets tones from the stress rules for words that have no lexicon entry. The syllables must
// already be cut, since their first units tell the rules where each one starts.
void en_unit_stress(tfe_env* env, const en_lts_model* lts, const std::uint8_t* units, int unit_count, cn_chunk* c,
                    int first_syllable, int syllable_count, int first_unit) {
  if (syllable_count <= 0) return;
  if (syllable_count == 1) {
    c->syllables[first_syllable].tone = 2;
    return;
  }
  if (unit_count > 32) {
    for (int k = 0; k < syllable_count; ++k) c->syllables[first_syllable + k].tone = 0;
    return;
  }
  std::uint8_t phones[33];
  units_to_en_phones(units, unit_count, phones);
  utt_syllable syl[33] = {};
  // The records hold chunk positions, while the stress rules need positions within the word.
  for (int k = 0; k < syllable_count && k < 33; ++k)
    syl[k].first_phone = static_cast<std::uint16_t>(c->syllables[first_syllable + k].first_unit - first_unit);
  // Without the trees the tones stay as the caller set them.
  if (lts == nullptr || !lts->loaded[0]) return;
  en_stress(env, lts, phones, unit_count, syl, syllable_count);
  if (env->status == 0) return;
  for (int k = 0; k < syllable_count && k < 33; ++k) {
    const int s = syl[k].stress;
    c->syllables[first_syllable + k].tone = s == stress_primary ? 2 : s == stress_secondary ? 3 : 1;
  }
}

// A missing lexicon is not an error: the answer is true and english stays null, which turns
// en_chunk_words off.
bool cn_english_load(tfe_env* env, cn_models* m, section_set* sections) {
  m->english = nullptr;
  if (!lexicon_present(env, sections)) return env->status != 0;
  auto* e = static_cast<cn_english_models*>(pool_alloc(env->pool, sizeof(cn_english_models)));
  if (e == nullptr) return false;
  std::memset(static_cast<void*>(e), 0, sizeof *e);
  if (!lexicon_open(env, &e->lex, sections)) {
    pool_free(env->pool, e, sizeof(cn_english_models));
    return false;
  }
  // Stored before the trees are loaded, so that cn_english_unload can release the lexicon if a
  // later step fails.
  m->english = e;
  // The letter-to-sound trees when the file has them, else the letters' first audible classes.
  fe_stream* stress = section_find(env, sections, &en_lts_tree_ids[0]);
  if (env->status == 0) return false;
  if (stress != nullptr) {
    // The stream was opened just to learn whether the section exists; en_lts_load is given the
    // sections and does its own loading.
    stream_free(env, stress);
    e->lts_open = en_lts_load(env, &e->lts, sections);
    if (!e->lts_open) return false;
  } else {
    en_lts_classes(&e->lts);
  }
  // The lexicon borrows this pointer into the same block, which is why unloading clears it before
  // closing the lexicon.
  e->lex.lts = &e->lts;
  return true;
}

void cn_english_unload(tfe_env* env, cn_models* m) {
  cn_english_models* e = m->english;
  if (e == nullptr) return;
  if (e->lts_open) en_lts_unload(env, &e->lts);
  e->lex.lts = nullptr;
  lexicon_close(env, &e->lex);
  pool_free(env->pool, e, sizeof(cn_english_models));
  m->english = nullptr;
}

// Reads the text from flushed on, one word per turn. A turn moves the counts and flushed only
// after its records are complete, so stopping early keeps the finished words and leaves the rest
// unflushed.
void en_chunk_words(tfe_env* env, cn_models* m, cn_chunk* c) {
  if (env->status == 0 || m->english == nullptr) return;
  const int from = c->flushed;
  for (int p = from; p < c->text_length; ++p) {
    const char ch = c->text[p];
    if (!is_letter(ch) && ch != '\'' && ch != '-') return;  // other text is left untouched
  }
  char text[cn_text_max + 8] = {};
  const int length = c->text_length - from < cn_text_max ? c->text_length - from : cn_text_max;
  std::memcpy(text, c->text + from, static_cast<std::size_t>(length > 0 ? length : 0));
  int p = 0;
  while (p < length && !is_letter(text[p])) ++p;
  // Mode 1 spells each letter as its own word, mode 2 pronounces an unknown word if it has a vowel
  // letter, and otherwise en_read_as_letters decides.
  const int mode = m->en_word_mode;
  while (p < length && env->status != 0) {
    const int m0 = c->syllable_count;
    const int v = c->en_unit_count;
    int end = p;
    int made = 0;
    std::uint32_t entry = 0;
    bool letters = false;
    if (mode == 1) {
      made = spell(c, text + p, 1);
      end = p + 1;
      letters = true;
    } else {
      while (end < length && (is_letter(text[end]) || (text[end] == '\'' && end + 1 < length && is_letter(text[end + 1])))) ++end;
      // An apostrophe belongs to the run only when a letter follows. Runs over 24 characters are
      // cut, and the remainder is read as the next word.
      const int run = end - p > 24 ? 24 : end - p;
      if (end - p > 24) end = p + 24;
      en_candidate cands[32];
      int n = 0;
      if (en_is_short_acronym(text + p, run) != 0) {
        made = spell(c, text + p, run);
        letters = true;
      } else {
        // The search sees the rest of the text rather than the run, so a match may end somewhere
        // else than the run does.
        n = en_lex_candidates(env, &m->english->lex, text + p, length - p, cands);
        if (env->status == 0) break;
      }
      // The first candidate is taken only if no letter follows its end; a match covering just the
      // front of a longer word is refused.
      if (!letters && n > 0 && cands[0].entry != 0 && (p + cands[0].end >= length || !is_letter(text[p + cands[0].end]))) {
        std::uint8_t stress[max_units_per_word] = {};
        int units = 0;
        if (!en_lex_expand(text + p, cands[0], &units, env, &m->english->lex, &m->english->lts, c, v, &entry, stress)) break;
        end = p + cands[0].end;
        // A syllable has at least one unit, so the unit count is an upper bound for the syllables.
        // The units themselves were already limited by en_lex_expand.
        if (units > 0 && room(c, units, 0)) {
          c->en_unit_count = static_cast<std::uint16_t>(v + units);
          made = en_unit_syllables(c, m0, v, units, stress);
        }
      } else if (!letters) {
        const bool pronounce = mode == 2 ? en_has_vowel_letter(text + p, run) != 0 : en_read_as_letters(text + p, run) == 0;
        if (pronounce) {
          std::uint8_t phones[max_units_per_word];
          const int units = en_lts(env, &m->english->lts, phones, text + p, run, max_units_per_word);
          if (env->status == 0) break;
          if (units > 0 && room(c, units, units)) {
            en_phones_to_units(phones, units);
            std::memcpy(c->en_units + v, phones, static_cast<std::size_t>(units));
            c->en_unit_count = static_cast<std::uint16_t>(v + units);
            made = en_unit_syllables(c, m0, v, units, nullptr);
            for (int k = m0; k < m0 + made; ++k) c->syllables[k].tone = 1;
            en_unit_stress(env, &m->english->lts, c->en_units + v, units, c, m0, made, v);
            bool all_one = true;
            for (int k = m0; k < m0 + made; ++k) all_one = all_one && c->syllables[k].tone == 1;
            // When no syllable received stress, the first one takes the primary tone so that the
            // word is not left flat.
            if (all_one && made > 0) c->syllables[m0].tone = 2;
          }
        }
        // Spelling is the fallback when the word is not to be pronounced, gave no units or did not
        // fit.
        if (made == 0) {
          made = spell(c, text + p, run);
          letters = true;
        }
      }
    }
    if (made == 0) break;  // nothing written: stop
    if (letters) {
      // spell() wrote the units: count them from the record after the last syllable.
      c->en_unit_count = c->syllables[m0 + made].first_unit;
    }
    for (int k = m0; k < m0 + made; ++k) {
      c->syllables[k].kind = 2;
      // For the last syllable this reads the closing record, so that record must be in place
      // before the units are mapped back.
      const int next = c->syllables[k + 1].first_unit;
      for (int i = c->syllables[k].first_unit; i < next && i < cn_max_units; ++i)
        c->en_unit_syllable[i] = static_cast<std::uint8_t>(k);
    }
    lay_out_groups(c, m0, made, from + p, from + end, made <= group_size ? entry : 0);
    c->syllable_count = m0 + made;
    c->unit_count = static_cast<std::uint16_t>(c->unit_count + made);
    p = end;
    while (p < length && !is_letter(text[p])) ++p;
    c->flushed = from + p;
  }
  // Covers text without a single letter, such as a lone hyphen, where the loop never ran and
  // flushed would otherwise stay behind.
  if (c->flushed < from + length && p >= length) c->flushed = from + length;
}

// Appends syllables from written phone codes instead of spelling. Units are collected first with a
// tone beside each nucleus, then cut, and the tones are carried over to the syllables.
void en_chunk_phone_string(cn_chunk* c, const char* text, int length) {
  if (text == nullptr || length <= 0) return;
  const int v0 = c->en_unit_count;
  const int m0 = c->syllable_count;
  // The units, and a tone byte for each nucleus written (its syllable's, 1 unless marked).
  std::uint8_t unit_tone[cn_max_units] = {};
  int n = 0;
  int current = -1;  // the unit of the current syllable's nucleus
  for (int i = 0; i < length && v0 + n < cn_max_units;) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == '\'' || b == 0xcd || b == 0xce) {
      // A stress mark applies to the latest nucleus before it; one that comes before any nucleus
      // is dropped.
      if (current >= 0) unit_tone[current] = b == 0xce ? 3 : 2;
      ++i;
      continue;
    }
    std::uint8_t phones[2];
    int taken = 0;
    const int k = en_phone_code(text + i, length - i, phones, &taken);
    // A byte that starts no known phone code is skipped, and reading resumes at the next one.
    if (k == 0) {
      ++i;
      continue;
    }
    for (int j = 0; j < k && v0 + n < cn_max_units; ++j) {
      const std::uint8_t g = phone_global_id(phones[j]);
      if (nucleus(g)) {
        current = n;
        unit_tone[n] = 1;
      }
      c->en_units[v0 + n++] = g;
    }
    i += taken;
  }
  if (n == 0) return;
  // Syllables over runs of at most 15 units, each taking its nucleus's tone byte.
  int k = m0;
  // Each run is cut on its own, so a syllable never crosses a multiple of 15 units: 20 units are
  // cut as 15 and 5. The next run's first syllable overwrites the closing record of the run
  // before.
  for (int start = 0; start < n && k + 2 < cn_max_syllables; start += group_size) {
    const int run = n - start < group_size ? n - start : group_size;
    const int made = en_unit_syllables(c, k, v0 + start, run, nullptr);
    for (int s = k; s < k + made; ++s) {
      const int next = c->syllables[s + 1].first_unit;
      // Units other than nuclei hold 0 here and leave the tone alone.
      for (int i = c->syllables[s].first_unit; i < next && i < v0 + n; ++i)
        if (unit_tone[i - v0] != 0) c->syllables[s].tone = unit_tone[i - v0];
    }
    k += made;
  }
  const int made = k - m0;
  for (int s = m0; s < k; ++s) {
    c->syllables[s].kind = 2;
    const int next = c->syllables[s + 1].first_unit;
    for (int i = c->syllables[s].first_unit; i < next && i < cn_max_units; ++i)
      c->en_unit_syllable[i] = static_cast<std::uint8_t>(s);
  }
  c->syllables[k].tone = 0;
  // A chunk of kind 0 gets a one-character placeholder text, so its words have the span 0 to 1 to
  // refer to. For other kinds the words and groups are not written here.
  if (c->kind == 0 && c->text != nullptr) {
    c->text[0] = '?';
    c->text_length = 1;
    c->kind = 2;
    lay_out_groups(c, m0, made, 0, 1, 0);
  }
  c->syllable_count = k;
  c->en_unit_count = static_cast<std::uint16_t>(v0 + n);
  c->unit_count = static_cast<std::uint16_t>(c->unit_count + made);
}
