/*
 * Turns typed pieces of text into syllables with readings, tones and boundary levels, and hands
 * them on as speech units. The factory keeps the settings that its listener receives and creates
 * instances, which gather text in a chunk inside a work buffer lent by the caller. Added text is
 * analysed at once; a flush then finishes the sentence, fixes the last boundary, emits the units
 * through an adapter and clears the chunk. Only the final break and a few mode fields outlive that
 * reset. A cleared env->status means failure and ends the work at the next test.
 */
#include "engine/text/normalise/cn_stage.h"

#include <cstring>
#include <initializer_list>

#include "engine/text/normalise/cn_analysis.h"
#include "engine/text/normalise/cn_english.h"
#include "engine/text/normalise/cn_numerals.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/output.h"
#include "engine/text/normalise/params.h"
#include "engine/text/normalise/phones.h"
#include "engine/text/normalise/pool.h"
#include "engine/text/normalise/resource.h"

namespace {

// Pattern tables of user modes 0 (and 3), 1, 2 and 4.
const fe_id pattern_tables[4] = {{0xda641651, 0x6489, 0x445c, {0x9c, 0x18, 0x19, 0x1a, 0xef, 0xdc, 0xc8, 0x74}},
                                 {0x98902ece, 0xb25a, 0x486c, {0x8c, 0xc8, 0x71, 0x7e, 0x76, 0xa1, 0xae, 0xb1}},
                                 {0x8cf8ec98, 0xa7ab, 0x4773, {0xae, 0xb3, 0x10, 0x34, 0x9e, 0xd2, 0x05, 0xc5}},
                                 {0x643a6c08, 0xec66, 0x4c34, {0x81, 0xbd, 0x10, 0x0c, 0x70, 0x85, 0xbb, 0x2d}}};

// Entry 0 is a sentinel, so the real syllables run from 1 to syllable_count - 1.
int last_syllable(const cn_chunk* c) { return c->syllable_count - 1; }
// A count of 1 means that only the sentinel is there; a zeroed chunk with count 0 gives 0 as well.
int pending_syllables(const cn_chunk* c) { return c->syllable_count > 1 ? c->syllable_count - 1 : 0; }

// The adapter over a chunk.
const cn_chunk* chunk_of(const unit_adapter* a) { return static_cast<const cn_chunk*>(a->record); }
// Indexes outside the chunk are clamped to the start or end of the text, so asking for the unit
// after the last one gives the end of the last unit.
const char* a_unit(const unit_adapter* a, int i) {
  const cn_chunk* c = chunk_of(a);
  if (i <= 0) return c->text;
  if (i >= c->syllable_count) return c->text + c->text_length;
  return c->text + c->syllables[i].text_offset;
}
// The sentinel and indexes outside the chunk give 0, which no real syllable kind tested here uses.
int a_kind(const unit_adapter* a, int i) {
  const cn_chunk* c = chunk_of(a);
  return i > 0 && i < c->syllable_count ? c->syllables[i].kind : 0;
}
int a_value(const unit_adapter* a, int i) {
  const cn_chunk* c = chunk_of(a);
  return i > 0 && i < c->syllable_count ? 0 : 255;
}
bool a_last_of_word(const unit_adapter*, int) { return false; }
bool a_sentence_type(const unit_adapter* a) { return chunk_of(a)->sentence_type == 5; }
// Unlike a_kind, this accepts index 0 and so reads the sentinel's entry.
int a_word_of_unit(const unit_adapter* a, int i) {
  const cn_chunk* c = chunk_of(a);
  return i >= 0 && i < c->syllable_count ? c->syllables[i].word : 0;
}
// In a chunk, level is the strength of the boundary after a syllable. The walk ends at the first
// syllable from i whose boundary reaches the asked level, or at the last one. With levels 0, 2, 0,
// 4 on syllables 1 to 4, level 2 from syllable 3 gives 4.
int a_boundary_forward(const unit_adapter* a, int i, int level) {
  const cn_chunk* c = chunk_of(a);
  int k = i < 0 ? 0 : i;
  while (k < c->syllable_count - 1 && c->syllables[k].level < level) ++k;
  return k;
}
// Looks at the level of the syllable before k, because that is where the boundary in front of k is
// kept. With levels 0, 2, 0, 4, level 2 from syllable 4 gives 3. Syllable 1 is the lowest result
// when i lies inside the chunk.
int a_boundary_back(const unit_adapter* a, int i, int level) {
  const cn_chunk* c = chunk_of(a);
  int k = i >= c->syllable_count ? c->syllable_count - 1 : i;
  while (k > 1 && c->syllables[k - 1].level < level) --k;
  return k;
}
// Sets the boundaries before i and after j to 10 for a time and keeps the old levels in a->saved.
// There is one pair of places, so a second cut before a_uncut would overwrite the first. A fixed
// boundary before i is saved but left as it is.
void a_cut(unit_adapter* a, int i, int j) {
  auto* c = static_cast<cn_chunk*>(a->record);
  if (i > 0 && i <= c->syllable_count) {
    a->saved[0] = c->syllables[i - 1].level;
    if ((c->syllables[i - 1].flags & cn_flag_fixed) == 0) c->syllables[i - 1].level = 10;
  }
  if (j >= 0 && j < c->syllable_count) a->saved[1] = c->syllables[j].level, c->syllables[j].level = 10;
}
// Must get the same i and j as the cut, since the saved levels carry no positions.
void a_uncut(unit_adapter* a, int i, int j) {
  auto* c = static_cast<cn_chunk*>(a->record);
  if (i > 0 && i <= c->syllable_count) c->syllables[i - 1].level = a->saved[0];
  if (j >= 0 && j < c->syllable_count) c->syllables[j].level = a->saved[1];
}
// Returns the number of characters written, without a terminating zero, or 0 if the syllable is
// out of range, has no phones or does not fit.
int a_pronunciation(const unit_adapter* a, int first, int, char* buffer, int capacity) {
  const cn_chunk* c = chunk_of(a);
  if (first <= 0 || first >= c->syllable_count) return 0;
  const cn_syllable& s = c->syllables[first];
  // With a capacity of 6 or less a Chinese syllable goes on to the loop below, which accepts only
  // kinds 2 and 12, finds no phone and so returns 0.
  if ((s.kind == 1 || s.kind == 11) && capacity > 6) return cn_syllable_text(s.code, s.tone, c->mode, buffer, capacity);
  // An English word: the phones of its syllables (those sharing its text) as "((ph ph)d)", d 1 for
  // a word with a primary stress.
  int n = 0;
  bool stressed = false;
  // Stops quietly at the capacity. A full buffer is therefore recognised at the end by n ==
  // capacity, so a text that fills it exactly is refused too.
  auto put = [&](const char* t) {
    while (*t != '\0' && n < capacity) buffer[n++] = *t++;
  };
  put("((");
  bool any = false;
  for (int k = first; k < c->syllable_count && c->syllables[k].text_offset == s.text_offset &&
                      (c->syllables[k].kind == 2 || c->syllables[k].kind == 12);
       ++k) {
    // Tone 2 on one of the word's syllables is enough: two phones then give "((ph ph)1)".
    stressed = stressed || c->syllables[k].tone == 2;
    for (int i = c->syllables[k].first_unit; i < c->en_unit_count && c->en_unit_syllable[i] == k; ++i) {
      if (any) put(" ");
      put(phone_label(c->en_units[i]));
      any = true;
    }
  }
  put(stressed ? ")1)" : ")0)");
  return any && n < capacity ? n : 0;
}

}  // namespace

// The model set.

bool cn_stage_init(tfe_env* env, cn_models* m, section_set* sections, const fe_id* language, int user_mode,
                   bool special_lexicon) {
  // Zeroing first means that parts not reached after a failed load are left null. The status is
  // tested after each step that has another behind it, and the first failure ends the loading.
  std::memset(static_cast<void*>(m), 0, sizeof *m);
  cn_lex_load(env, m, sections, language);
  if (env->status == 0) return false;
  cn_names_load(env, m, sections);
  if (env->status == 0) return false;
  cn_lex_load_word_sections(env, m, sections);
  if (env->status == 0) return false;
  // The second user lexicon (the special one) when configured, then the first (the user mode's).
  m->user_lexicons[1].special = true;
  // The special mark is set whether or not this lexicon is opened.
  if (special_lexicon) mode_lexicon_open(env, &m->user_lexicons[1], sections, 5);
  if (env->status == 0) return false;
  mode_lexicon_open(env, &m->user_lexicons[0], sections, user_mode);
  if (env->status == 0) return false;
  cn_rules_load(env, m, sections);
  if (env->status == 0) return false;
  cn_pos_load(env, m, sections);
  if (env->status == 0) return false;
  cn_poly_load(env, m, sections);
  if (env->status == 0) return false;
  cn_pw_load(env, m, sections);
  if (env->status == 0) return false;
  cn_pph_load(env, m, sections);
  if (env->status == 0) return false;
  // English words inside Chinese text: the English lexicon and, when the file has them, the
  // letter-to-sound trees (else the letters' first audible classes).
  return cn_english_load(env, m, sections);
}

// Releases in exactly the reverse order of loading, the main lexicon last.
void cn_stage_fini(tfe_env* env, cn_models* m) {
  cn_english_unload(env, m);
  cn_pph_unload(env, m);
  cn_pw_unload(env, m);
  cn_poly_unload(env, m);
  cn_pos_unload(env, m);
  cn_rules_unload(env, m);
  mode_lexicon_close(env, &m->user_lexicons[0]);
  mode_lexicon_close(env, &m->user_lexicons[1]);
  cn_lex_unload_word_sections(env, m);
  cn_names_unload(env, m);
  cn_lex_unload(env, m);
}

// Empties chunk and sentence for the next stretch of text. The four saved fields have to survive:
// final_break tells the next chunk which boundary came before it, the others are settings made
// when the work buffer was set up.
void cn_stage_reset(cn_chunk* c, cn_sentence* s) {
  const std::uint8_t final_break = c->final_break;
  const std::uint8_t begun = c->begun;
  const std::uint8_t taiwan = c->taiwan;
  const std::uint8_t mode = c->mode;
  std::memset(static_cast<void*>(c), 0, sizeof *c);
  std::memset(static_cast<void*>(s), 0, sizeof *s);
  // Sentence syllables and units start at index 2; the two places before stay zero. The walks over
  // units below stop at 2 for the same reason.
  s->syllable_count = 2;
  s->unit_count = 2;
  // The chunk has no text buffer of its own and writes into the sentence's, so the pointer must be
  // set again after the memset.
  c->text = s->text;
  c->final_break = final_break;
  c->begun = begun;
  c->taiwan = taiwan;
  c->mode = mode;
  c->syllable_count = 1;  // the leading sentinel
  c->syllables[0].level = final_break;
}

// Returns the bytes taken, which may be fewer than offered, or 0 when the text does not fit. In
// that case the caller flushes and offers the same text again.
int cn_chunk_append(tfe_env* env, cn_models* m, cn_chunk* c, int kind, const char* text, int length,
                    cn_sentence* s) {
  if (text == nullptr || length <= 0) return 0;
  if (s->text_used + c->text_length + length > cn_text_max) {
    // Text already waiting has to go out first. Only an empty buffer takes an oversized piece, cut
    // to cn_text_max; cn_add_text then offers the rest.
    if (s->text_used + c->text_length > 0) return 0;
    length = cn_text_max;
  }
  // Kind 0 fits in with Chinese text of kind 1 in both directions. Another change of kind first
  // has the waiting text analysed under its old kind; the new run then continues in the same
  // buffer.
  const bool compatible = c->kind == kind || c->text_length == 0 || (kind == 0 && c->kind == 1) ||
                          (kind == 1 && c->kind == 0);
  if (!compatible) {
    cn_chunk_flush(c, env, m);
    if (env->status == 0) return 0;
    c->mark_position = c->text_length;
  }
  // Kind 0 never replaces a kind already set; on a chunk without one it is stored as 1.
  if (kind != 0 || c->kind == 0) c->kind = static_cast<std::uint8_t>(kind == 0 ? 1 : kind);
  std::memcpy(c->text + c->text_length, text, static_cast<std::size_t>(length));
  c->text_length += length;
  return length;
}

void cn_analyse_chunk(tfe_env* env, cn_models* m, cn_chunk* c) {
  if (env->status == 0) return;
  // Taken before segmentation, which adds syllables, so that the name search can be told where the
  // new ones begin.
  const int first = c->syllable_count;
  cn_segment(env, m, c);
  if (env->status != 0) cn_find_names(env, m, c, first);
}

// Works on English syllables only: it moves word starts past a leading hyphen, then marks certain
// single letters "a". The hyphens go first because the letter count reads the corrected offsets.
void cn_letter_pass(cn_chunk* c) {
  const int n = pending_syllables(c);
  auto english = [&](int k) { return c->syllables[k].kind == 2 || c->syllables[k].kind == 12; };
  // Counts letters from this syllable's offset up to the next one's. Syllables that share a word's
  // offset therefore count 0, except the last of them, which gets the letters of the whole word.
  auto letters = [&](int k) {
    const int from = c->syllables[k].text_offset;
    const int to = k + 1 <= n ? c->syllables[k + 1].text_offset : c->text_length;
    int count = 0;
    for (int i = from; i < to; ++i) {
      const char ch = c->text[i];
      if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) ++count;
    }
    return count;
  };
  for (int k = 1; k <= n; ++k) {
    // A hyphen before a letter belongs to no word: the next word starts after it.
    const int at = c->syllables[k].text_offset;
    // In "-a" the offset moves from 0 to 1. The test on at + 1 keeps the look at the next
    // character inside the text.
    if (english(k) && at + 1 < c->text_length && c->text[at] == '-') {
      const char next = c->text[at + 1];
      if ((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z')) c->syllables[k].text_offset = static_cast<std::uint16_t>(at + 1);
    }
  }
  for (int k = 1; k <= n; ++k) {
    if (!english(k) || letters(k) != 1) continue;
    const char ch = c->text[c->syllables[k].text_offset];
    if (ch != 'a' && ch != 'A') continue;
    const bool only = n == 1;
    const bool next_english = k < n && english(k + 1);
    // The letter is marked when it stands alone, or when the next syllable is English and is
    // either the last or a single letter. With one syllable per word, "a cat" is marked, but in "a
    // big cat" the next word has three letters and is not the last.
    if (only || (next_english && (k + 1 == n || letters(k + 1) == 1))) c->unit_kind[k] = 0x75;
  }
}

// Turns the text that has not been read yet into syllables of the chunk. Kind 2 goes to the
// English reader in windows, everything else to Chinese segmentation. The text itself stays in the
// buffer, because syllables refer to it by offset.
void cn_chunk_flush(cn_chunk* c, tfe_env* env, cn_models* m) {
  if (c->kind == 2) {
    // 21 bytes at a time (a window is carried to the end of the word it cuts).
    const int full = c->text_length;
    auto letter = [&](int i) {
      const char ch = c->text[i];
      return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
    };
    while (c->flushed < full && env->status != 0) {
      // With flushed at 0 the window ends at 21; if the characters at 20 and 21 are both letters,
      // it grows to the end of that word.
      int end = c->flushed + 21 < full ? c->flushed + 21 : full;
      while (end < full && letter(end) && letter(end - 1)) ++end;
      const int before = c->flushed;
      // The reader is given its window by shortening text_length for the call; the full length is
      // put back straight after.
      c->text_length = end;
      en_chunk_words(env, m, c);
      c->text_length = full;
      // A reader that takes nothing would otherwise keep this loop running for good.
      if (c->flushed <= before) break;
    }
    c->flushed = c->text_length;  // text the reader left (other characters) is dropped
    return;
  }
  cn_analyse_chunk(env, m, c);
}

// Dropping the kind lets the next piece of text decide it afresh.
void cn_chunk_end(cn_chunk* c, tfe_env* env, cn_models* m) {
  cn_chunk_flush(c, env, m);
  c->kind = 0;
}

// Appends one syllable of two units. When the sentence has no room for it, the call leaves
// everything unchanged. The entry is cleared here, so the caller has to set level, offset and
// flags afterwards.
void cn_sentence_add_syllable(tfe_env*, cn_sentence* s, const std::uint8_t codes[2], std::uint8_t tone) {
  if (s->syllable_count >= cn_max_syllables || s->unit_count + 2 > cn_max_units) return;
  std::uint8_t a = codes[0], b = codes[1];
  // A syllable without codes still gets two units, so its place in the sentence is kept.
  if (a == 0 && b == 0) {
    a = 15;
    b = 46;
    tone = 8;
  }
  cn_syllable& y = s->syllables[s->syllable_count];
  std::memset(&y, 0, sizeof y);
  y.first_unit = s->unit_count;
  y.tone = tone;
  y.kind = 1;
  for (std::uint8_t u : {a, b}) {
    s->units[s->unit_count] = u;
    s->unit_tone[s->unit_count] = tone;
    s->unit_syllable[s->unit_count++] = static_cast<std::uint8_t>(s->syllable_count);
  }
  ++s->syllable_count;
  // In the sentence, level is the boundary before a syllable, so this gives the place behind the
  // new syllable a default that the next syllable or the end of the sentence replaces.
  s->syllables[s->syllable_count].level = 2;
}

// Runs the analysis to its end and moves the chunk's syllables into the sentence. The order
// matters: word and phrase boundaries build on the readings and groupings, and the tone rules run
// last, when the boundaries are known. With no syllables it returns before touching the sentence.
void cn_sentence_finish(tfe_env* env, cn_models* m, cn_chunk* c, cn_sentence* s, bool prosody_given, int option) {
  cn_chunk_flush(c, env, m);
  const int n = pending_syllables(c);
  if (env->status == 0 || n == 0) return;
  // Tagging and polyphone readings come with segmentation; then the letter and hyphen pass.
  cn_letter_pass(c);
  // Boundary levels from the marks when prosody is given; otherwise the first entry only.
  for (int k = 0; k <= n; ++k) {
    if (!prosody_given && k > 0) break;
    cn_syllable& y = c->syllables[k];
    if (y.flags & cn_flag_fixed) continue;
    // A syllable with both marks gets 4, the stronger of the two; one with neither gets 0, so
    // earlier levels do not survive when prosody is given. Fixed boundaries were skipped above.
    if (prosody_given) y.level = (y.flags & cn_flag_mark_40) ? 4 : (y.flags & cn_flag_mark_10) ? 2 : 0;
  }
  // Prosodic words from the grouping bytes (a copy kept for the tone rules); without the
  // prosodic-word model, word changes: two one-syllable words are joined (2 before them, 0
  // between); otherwise a word boundary is 2, or a pause of level 4 when three or more such
  // boundaries lie on both sides.
  if (m->mode != 4) cn_tag_pos(env, m, c);
  cn_pick_readings(env, m, c, option != 0);  // the option reads the first character as a surname
  // Copied before the prediction below runs, so later rules can still see the grouping that came
  // from the words.
  std::memcpy(c->grouping_copy, c->prosodic, sizeof c->prosodic);
  if (!prosody_given && m->prosodic_words != nullptr) cn_predict_prosodic_words(env, m, c, 1);
  if (!prosody_given && m->prosodic_words == nullptr) {
    auto fixed = [&](int k) { return (c->syllables[k].flags & (cn_flag_fixed | cn_flag_quote)) != 0; };
    for (int k = 2; k <= n; ++k) {
      // Only places where the word number changes are looked at; k - 1 holds the boundary between
      // the two words.
      if (c->syllables[k].word == c->syllables[k - 1].word || fixed(k)) continue;
      // p counts the syllables of the left word back from k - 1 and q those of the right word from
      // k on, both stopping at a boundary above 1.
      int p = 1;
      for (int j = k - 1; j > 1 && c->syllables[j - 1].word == c->syllables[k - 1].word && c->syllables[j - 1].level <= 1; --j) ++p;
      int q = 1;
      for (int j = k; j < n && c->syllables[j + 1].word == c->syllables[k].word && c->syllables[j].level <= 1; ++j) ++q;
      // Counts the boundaries above 1 on the left, up to and including the nearest one above 3.
      // These include levels this loop has already set; the count on the right sees levels it has
      // not reached yet.
      int before = 0;
      for (int j = k - 2; j >= 0; --j) {
        if (c->syllables[j].level > 1) ++before;
        if (c->syllables[j].level > 3) break;
      }
      int after = 0;
      for (int j = k; j < n; ++j) {
        if (c->syllables[j].level > 1) ++after;
        if (c->syllables[j].level > 3) break;
      }
      // For three one-syllable words, k = 2 first joins words 1 and 2; k = 3 then sets 2 after
      // word 1 and 0 after word 2, so the later pair wins and word 1 stands alone.
      if (p == 1 && q == 1) {
        if (!fixed(k - 1)) c->syllables[k - 2].level = 2;
        c->syllables[k - 1].level = 0;
      } else if (before < 3 || after < 3) {
        // With fewer than three such boundaries on one side the stretch is too short for a pause.
        c->syllables[k - 1].level = 2;
      } else {
        c->syllables[k - 1].level = 4;
      }
    }
  }
  if (!prosody_given) cn_predict_phrases(env, m, c);
  cn_tone_rules(env, m, c);
  // Move the units: initial and final of every syllable, a pause before a boundary above 3.
  for (int k = 1; k <= n && s->syllable_count < cn_max_syllables; ++k) {
    // Levels change meaning in this loop: the chunk keeps the boundary after a syllable, the
    // sentence the one before it. That is why the level of k - 1 goes into the sentence entry of
    // k.
    const cn_syllable& y = c->syllables[k];
    const std::uint8_t before = c->syllables[k - 1].level;
    // The pause unit is booked on the syllable before it; cn_phone_letter later leaves it out when
    // it looks for that syllable's last phone. No pause is put before the first syllable.
    if (before > 3 && k > 1 && s->unit_count < cn_max_units) {
      s->units[s->unit_count] = phone_sp;
      s->unit_tone[s->unit_count] = 0;
      s->unit_syllable[s->unit_count++] = static_cast<std::uint8_t>(s->syllable_count - 1);
    }
    if (y.kind == 2 || y.kind == 12) {
      // An English syllable: its units as written by the reader of English inside Chinese text.
      if (s->syllable_count >= cn_max_syllables) break;
      const int at = s->syllable_count;
      cn_syllable& z = s->syllables[at];
      std::memset(&z, 0, sizeof z);
      z.first_unit = s->unit_count;
      z.tone = y.tone;
      z.kind = 2;
      // The units of one syllable lie together, so the copy ends at the first unit of another
      // syllable.
      for (int i = y.first_unit; i < c->en_unit_count && c->en_unit_syllable[i] == k && s->unit_count < cn_max_units; ++i) {
        s->units[s->unit_count] = c->en_units[i];
        s->unit_tone[s->unit_count] = y.tone;
        s->unit_syllable[s->unit_count++] = static_cast<std::uint8_t>(at);
      }
      ++s->syllable_count;
      s->syllables[s->syllable_count].level = 2;
      // Set only now because the memset above cleared the level along with the rest.
      z.level = before;
      z.text_offset = static_cast<std::uint16_t>(s->text_used + y.text_offset);
      z.flags = y.flags;
      continue;
    }
    std::uint8_t codes[2] = {0, 0};
    std::uint8_t tone = y.tone;
    // Without a code both parts stay 0, and cn_sentence_add_syllable puts in its substitute pair.
    if (y.code != 0) {
      if (c->mode == 4) jyutping_split(y.code, &codes[0], &codes[1], &tone);
      else pinyin_split(y.code, &codes[0], &codes[1], &tone);
    }
    const int at = s->syllable_count;
    cn_sentence_add_syllable(env, s, codes, tone);
    // cn_sentence_add_syllable clears the entry, so these fields must be written after the call.
    s->syllables[at].level = before;
    s->syllables[at].text_offset = static_cast<std::uint16_t>(s->text_used + y.text_offset);
    s->syllables[at].flags = y.flags;
    s->syllables[at].code = y.code;
  }
  // The end of the chunk counts at least as a word boundary, unless the input fixed a lower level.
  if ((c->syllables[n].flags & cn_flag_fixed) == 0 && c->syllables[n].level < 2) c->syllables[n].level = 2;
  s->syllables[s->syllable_count].level = c->syllables[n].level;
  // Advanced only after the loop, since the offsets above are counted from the old value.
  s->text_used += c->text_length;
}

// Adds up to two silence units booked on the place behind the last syllable, as far as there is
// room.
void cn_sentence_close(tfe_env*, cn_sentence* s) {
  for (int i = 0; i < 2 && s->unit_count < cn_max_units; ++i) {
    s->units[s->unit_count] = phone_sil;
    s->unit_tone[s->unit_count] = 0;
    s->unit_syllable[s->unit_count++] = static_cast<std::uint8_t>(s->syllable_count);
  }
}

// Finds the first syllable of the unit around k, a unit being a stretch with no inner boundary of
// the given level or higher. Example for this group of functions: levels 10, 0, 2, 0, 4 before
// syllables 2 to 6. For k = 5 and level 2 the walk passes 5 and stops at 4.
int cn_unit_start(const cn_sentence* s, int k, int level) {
  while (k > 2 && s->syllables[k].level < level) --k;
  return k;
}

// The boundary after k is kept on k + 1. In the example the 4 before syllable 6 ends the unit of k
// = 5 at 5, so cn_unit_size gives 2.
int cn_unit_end(const cn_sentence* s, int k, int level) {
  while (k + 1 < s->syllable_count && s->syllables[k + 1].level < level) ++k;
  return k;
}

int cn_unit_size(const cn_sentence* s, int k, int level) {
  return cn_unit_end(s, k, level) - cn_unit_start(s, k, level) + 1;
}

// Gives the place of k's unit inside the enclosing unit, counted from 1. In the example, k = 5
// with level 2 inside level 4 gives 2: the enclosing unit starts at 2, and the unit of syllables 2
// and 3 comes first.
int cn_units_before(const cn_sentence* s, int k, int level, int enclosing) {
  const int edge = cn_unit_start(s, k, enclosing);
  int units = 1;
  for (int j = cn_unit_start(s, k, level); j > edge; j = cn_unit_start(s, j - 1, level)) ++units;
  return units;
}

// Counts k's own unit as well, so the last unit gives 1. Added to cn_units_before, the sum is one
// more than the number of units.
int cn_units_after(const cn_sentence* s, int k, int level, int enclosing) {
  const int edge = cn_unit_end(s, k, enclosing);
  int units = 1;
  for (int j = cn_unit_end(s, k, level); j < edge; j = cn_unit_end(s, j + 1, level)) ++units;
  return units;
}

// A means the unit fills the enclosing one, H that it comes first, T last and M in between. For k
// = 5 in the example, level 2 inside level 4 gives T.
char cn_unit_letter(const cn_sentence* s, int k, int level, int enclosing) {
  const bool head = cn_unit_start(s, k, level) == cn_unit_start(s, k, enclosing);
  const bool tail = cn_unit_end(s, k, level) == cn_unit_end(s, k, enclosing);
  return head && tail ? 'A' : head ? 'H' : tail ? 'T' : 'M';
}

// The same letters for a unit within its syllable; unit is an index into the units of the whole
// sentence. Places that are no syllable give A.
char cn_phone_letter(const cn_sentence* s, int k, int unit) {
  if (k < 2 || k >= s->syllable_count) return 'A';
  const int first = s->syllables[k].first_unit;
  int end = k + 1 < s->syllable_count ? s->syllables[k + 1].first_unit : s->unit_count;
  while (end - 1 > first && s->units[end - 1] == phone_sp) --end;  // a trailing pause is no phone of it
  const bool head = unit == first;
  const bool tail = unit + 1 >= end;
  return head && tail ? 'A' : head ? 'H' : tail ? 'T' : 'M';
}

// Level 2 marks word boundaries, so the level at the word's first syllable is the boundary in
// front of the word.
int cn_level_before_word(const cn_sentence* s, int k) {
  const int start = cn_unit_start(s, k, 2);
  return start >= 0 && start < s->syllable_count ? s->syllables[start].level : 10;
}

int cn_level_after_word(const cn_sentence* s, int k) {
  const int end = cn_unit_end(s, k, 2);
  // The entry behind the last syllable is valid here, because it holds the boundary that closes
  // the sentence.
  return end + 1 <= s->syllable_count ? s->syllables[end + 1].level : 10;
}

// Maps the boundaries before (b) and after (c) a syllable to a code. The tests depend on their
// order: b = 2, c = 2 gives 9 and b = 4, c = 0 gives 4, while inside a word, with both 0, the code
// is 8.
int cn_position_code(const cn_sentence* s, int k) {
  if (k < 0 || k >= s->syllable_count) return 0;
  const int b = s->syllables[k].level;
  const int c = k + 1 <= s->syllable_count ? s->syllables[k + 1].level : 10;
  // The two empty leading places of the sentence are not counted.
  const int syllables = s->syllable_count - 2;
  if (b > 9) {
    if (c > 9 && s->syllables[k].kind == 1) return 3;
    if (c >= 2) return 10;
    // At the start of a sentence with fewer than four syllables the code is that of a phrase start
    // after a pause.
    return syllables < 4 ? 4 : 1;
  }
  if (c > 9) return 2;
  if (c > 3) return 5;
  if (c > 1 && b > 1) return 9;
  if (b > 3) return 4;
  if (b < 2) return c < 2 ? 8 : 7;
  return 6;
}

// Patterns below 128 name one kind; 128 to 131 each stand for a set of kinds, and higher ones
// match nothing.
bool cn_kind_matches(int kind, int pattern) {
  if (pattern < 128) return kind == pattern;
  switch (pattern) {
    case 128: return kind == 1 || kind == 4 || kind == 6;
    case 129: return kind == 2 || kind == 5 || kind == 7;
    case 130: return kind == 1 || kind == 4;
    case 131: return kind == 2 || kind == 5;
    default: return false;
  }
}

std::uint8_t cn_position_byte(const cn_sentence* s, int position) {
  return position >= 0 && position < cn_max_syllables + 4 ? s->position_bytes[position] : 0;
}

// Writes the spelling followed by a tone digit and returns the length, without a terminating zero.
// 0 means no code or too little room.
int cn_syllable_text(std::uint16_t code, std::uint8_t tone_byte, int mode, char* buffer, int capacity) {
  if (code == 0 || buffer == nullptr) return 0;
  char text[16];
  // A code holds row + 1 above its low four tone bits, so that 0 can mean no code: 0x23 is row 1,
  // tone 3.
  const int row = (code >> 4) - 1;
  const int n = mode == 4 ? jyutping_text(row, text) : pinyin_text(row, text);
  if (n <= 0 || n + 1 > capacity) return 0;
  // The tone byte is offset by 13 in mode 4 and by 4 otherwise: byte 6 gives the digit 2 in the
  // latter case. Values outside 0 to 9 are written as 5.
  const int digit = mode == 4 ? tone_byte - 13 : tone_byte - 4;
  std::memcpy(buffer, text, static_cast<std::size_t>(n));
  buffer[n] = static_cast<char>('0' + (digit >= 0 && digit <= 9 ? digit : 5));
  return n + 1;
}

// The stage.

void cn_fixup(cn_chunk* c) {
  const int n = pending_syllables(c);
  if (n > 2) {
    bool mixed = false;
    const int first = c->syllables[1].kind;
    for (int k = 2; k <= n; ++k) mixed = mixed || c->syllables[k].kind != first;
    // In chunks of more than two syllables, kinds 1 and 2 become 11 and 12 when kinds are mixed or
    // the first is 10 or 2. Kinds 1, 1, 2 become 11, 11, 12; a purely Chinese chunk keeps its 1s.
    if (mixed || first == 10 || first == 2)
      for (int k = 1; k <= n; ++k) {
        if (c->syllables[k].kind == 1) c->syllables[k].kind = 11;
        else if (c->syllables[k].kind == 2) c->syllables[k].kind = 12;
      }
  }
  if (n > 3)
    for (int k = 1; k <= n; ++k) {
      const int at = c->syllables[k].text_offset;
      // The byte looked at lies just before the syllable's text, so an offset of 0 has to be ruled
      // out first.
      if (at > 0 && static_cast<unsigned char>(c->text[at - 1]) == 0xf3 &&
          (c->syllables[k].flags & cn_flag_fixed) == 0)
        c->syllables[k].level = 4;
    }
  for (int k = 1; k <= n; ++k) {
    cn_syllable& y = c->syllables[k];
    if (y.kind != 12 || y.tone != 1) continue;
    // True when the boundary after this syllable and the one after the next are both above 1; for
    // the last syllable its own boundary decides.
    const bool high = y.level > 1 && (k + 1 <= n ? c->syllables[k + 1].level > 1 : true);
    const bool neighbours = k > 1 && k < n && c->syllables[k - 1].kind == 12 && c->syllables[k + 1].kind == 12;
    // Tone 1 stays only between two syllables of kind 12 and where high is false. This relies on
    // the renaming above: a syllable still of kind 2 is not touched.
    if (high || !neighbours) y.tone = 4;
  }
}

bool cn_prompt_check(tfe_env*, cn_instance* s) {
  (void)s;
  return false;  // prompt lists need a player; without one their data counts as absent
}

// Presents the chunk as a list of units through function pointers. It keeps a pointer to the chunk
// and no copy, so it must not be used for this text once the chunk is reset.
void cn_adapter_fill(unit_adapter* a, cn_chunk* c, const fe_id* speaker) {
  std::memset(static_cast<void*>(a), 0, sizeof *a);
  a->record = c;
  a->first_unit = 1;
  a->speaker = speaker;
  a->last_of_word = &a_last_of_word;
  // The caller's trailing sentinel lies one past this index and is not a unit.
  a->last_unit = c->syllable_count - 1;
  a->sentence_type = &a_sentence_type;
  a->word_of_unit = &a_word_of_unit;
  a->constant = 1;
  a->boundary_back = &a_boundary_back;
  a->boundary_forward = &a_boundary_forward;
  a->cut = &a_cut;
  a->uncut = &a_uncut;
  a->unit = &a_unit;
  a->value = &a_value;
  a->pronunciation = &a_pronunciation;
  a->kind = &a_kind;
}

// Finishes what has been gathered, sends it out and resets the chunk. `final` marks the end of the
// input: the last boundary becomes 10 and no word or phrase end is reported to the unit sink.
void cn_flush(tfe_env* env, cn_instance* s, bool final) {
  if (s->work == nullptr) return;
  cn_chunk* c = &s->work->chunk;
  cn_sentence* sentence = &s->work->sentence;
  cn_factory* f = s->factory;
  if (pending_syllables(c) == 0 && c->text_length == 0) return;
  // Without a begun chunk, whatever has been gathered is discarded unspoken.
  if (!c->begun) {
    cn_stage_reset(c, sentence);
    return;
  }
  // Kept aside because final_break is overwritten further down.
  const std::uint8_t previous = c->final_break;
  cn_sentence_finish(env, &s->models, c, sentence, f->prosody_marks != 0, 0);
  if (env->status == 0) return;
  const int n = pending_syllables(c);
  if (n > 0) {
    // The analysis may have changed the sentinel's level, so the break left by the previous chunk
    // is put back, unless the first syllable is fixed.
    if ((c->syllables[1].flags & cn_flag_fixed) == 0) c->syllables[0].level = previous;
    // This value survives the reset and becomes the level before the next chunk's first syllable.
    c->final_break = final ? 10 : c->syllables[n].level;
    c->syllables[n].level = c->final_break;
    const bool prompted = s->user_mode == 3 && cn_prompt_check(env, s);
    if (!prompted) cn_fixup(c);
    // The trailing sentinel.
    cn_syllable& tail = c->syllables[c->syllable_count];
    std::memset(&tail, 0, sizeof tail);
    tail.text_offset = static_cast<std::uint16_t>(c->text_length);
    tail.level = 10;
    cn_adapter_fill(&s->adapter, c, f->speaker);
    c->mode = s->models.mode;
    c->style = f->style;
    env->stage_marker = 1;
    bool matched = false;
    if (s->pattern_table != nullptr) {
      char subject[256];
      // The pattern subject is a lower-case copy, so the chunk's own text keeps its case.
      int length = c->text_length < 255 ? c->text_length : 255;
      for (int i = 0; i < length; ++i) {
        const char ch = c->text[i];
        subject[i] = ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
      }
      pattern_match_result match{};
      // Pattern data needs a player, which this engine has no loader for: a match sends nothing.
      matched = pattern_match(env, s->pattern_table, &s->adapter, subject, length, 1, &match) != 0;
    }
    // Units go out only when neither a prompt nor a pattern has claimed the text.
    if (!prompted && !matched && env->status != 0)
      range_emit_units(env, 1, n, &s->voice, &s->adapter, &s->emit_state, &f->state);
  }
  const std::uint8_t final_break = c->final_break;
  cn_stage_reset(c, sentence);  // text that gave no syllables (English for now) is dropped here
  // A break of 4 or more is reported as the end of a phrase, 2 or 3 as the end of a word, and a
  // lower one not at all, so the next chunk continues the word.
  if (n > 0 && !final && f->units != nullptr && env->status != 0) {
    if (final_break >= 4) sink_end_phrase(env, f->units);
    else if (final_break >= 2) sink_end_word(env, f->units);
  }
}

// Adds text piece by piece, flushing when too many syllables wait or the buffer is full. A second
// refusal directly after a flush ends the call, since trying again could not help.
void cn_add_text(tfe_env* env, cn_instance* s, int kind, const char* text, int length) {
  if (s->work == nullptr) return;
  cn_chunk* c = &s->work->chunk;
  while (length > 0 && env->status != 0) {
    if (pending_syllables(c) > cn_flush_syllables) cn_flush(env, s, false);
    int n = cn_chunk_append(env, &s->models, c, kind, text, length, &s->work->sentence);
    if (n == 0) {
      cn_flush(env, s, false);
      n = cn_chunk_append(env, &s->models, c, kind, text, length, &s->work->sentence);
      if (n == 0) return;
    }
    // Analysed right away, so that marks and readings that follow can be attached to the last
    // syllable of this text.
    cn_chunk_flush(c, env, &s->models);
    text += n;
    length -= n;
  }
}

// Reads digits one by one. Strings of 7 to 54 digits are spoken in groups with a silence between
// them; shorter and longer ones go out without grouping.
void cn_add_digit_string(tfe_env* env, cn_instance* s, const char* text, int length, bool yao) {
  if (s->work == nullptr || length <= 0) return;
  char out[cn_text_max];
  if (length >= 7 && length <= 54) {
    cn_flush(env, s, false);
    // cap goes in as the size of the buffer and comes back as the number of bytes written.
    int cap = sizeof out;
    if (cn_read_digits(text, length, out, &cap, yao) == 0) return;
    std::uint8_t groups[16] = {};
    const int count = phone_group_digits(out, cap, groups);
    int at = 0;
    for (int g = 0; g < count && env->status != 0; ++g) {
      // Group sizes count digits, and a digit's character takes two bytes: groups of 3, 4 and 4
      // would send 6, 8 and 8 bytes.
      cn_add_text(env, s, 1, out + at, 2 * groups[g]);
      at += 2 * groups[g];
      cn_flush(env, s, false);
      if (g + 1 < count && s->factory->audio != nullptr) audio_silence(env, s->factory->audio, 50);
    }
    // Characters that the groups did not cover are still spoken.
    if (at < cap) cn_add_text(env, s, 1, out + at, cap - at);
    return;
  }
  cn_chunk* c = &s->work->chunk;
  // Halved to count characters, so that it can be added to a number of digits.
  const int position = (s->work->sentence.text_used + c->text_length) / 2;
  if (position + length > 54) {
    cn_flush(env, s, false);
    // Sends blocks of 54: a string of 120 goes out as 54, 54 and, after the loop, 12.
    while (length > 54 && env->status != 0) {
      int cap = sizeof out;
      if (cn_read_digits(text, 54, out, &cap, yao) == 0) return;
      cn_add_text(env, s, 1, out, cap);
      cn_flush(env, s, false);
      text += 54;
      length -= 54;
    }
  }
  int cap = sizeof out;
  if (cn_read_digits(text, length, out, &cap, yao) == 0) return;
  cn_add_text(env, s, 1, out, cap);
}

void cn_add_number(tfe_env* env, cn_instance* s, const char* text, int length) {
  if (s->work == nullptr || length <= 0) return;
  cn_chunk* c = &s->work->chunk;
  // Reckons with four bytes of text per digit, so 10 digits ask for 40. If that does not fit, the
  // chunk is flushed, and a number of more than 27 digits is then read digit by digit.
  if (s->work->sentence.text_used + c->text_length + 4 * length > cn_text_max) {
    cn_flush(env, s, false);
    if (length > 27) {
      cn_add_digit_string(env, s, text, length, false);
      return;
    }
  }
  char out[cn_text_max];
  int cap = sizeof out;
  if (cn_read_number(text, length, out, &cap) == 0) return;
  cn_add_text(env, s, 1, out, cap);
}

// Replaces the reading of the last syllable by a spelling with an optional tone digit, 5 if none
// is given. An unknown spelling, a tone of 0 or a length outside 1 to 8 leaves the syllable as it
// is.
void cn_user_reading(tfe_env* env, cn_instance* s, const char* text, int length, bool user_form) {
  if (s->work == nullptr || length <= 0) return;
  cn_chunk* c = &s->work->chunk;
  // Waiting text has to become syllables first, or the reading would land on an earlier character.
  cn_chunk_flush(c, env, &s->models);
  if (pending_syllables(c) == 0) return;
  int tone = 5;
  if (text[length - 1] >= '0' && text[length - 1] <= '9') {
    tone = text[length - 1] - '0';
    --length;
  }
  if (length <= 0 || length > 8) return;
  char lowered[8];
  for (int i = 0; i < length; ++i)
    lowered[i] = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
  const bool cantonese = s->models.mode == 4;
  const std::uint16_t row = cantonese ? jyutping_row(lowered, length) : pinyin_row(lowered, length);
  if (row == 0xffff || tone < 1 || tone > 9) return;
  cn_syllable& y = c->syllables[last_syllable(c)];
  // The layout that cn_syllable_text takes apart again: row 1 with tone 3 gives 0x23.
  y.code = static_cast<std::uint16_t>((row + 1) << 4 | tone);
  y.tone = cantonese ? jyutping_tone_byte(tone) : pinyin_tone_byte(tone);
  y.flags |= cn_flag_user_reading;
  if (user_form) y.flags |= cn_flag_user_form;
}

namespace {

// Symbols taken into a chunk (kind 2 items), by their big-endian code.
bool symbol_in(std::uint16_t s, std::initializer_list<std::uint16_t> list) {
  for (auto x : list)
    if (x == s) return true;
  return false;
}

// Sets the boundary after the last syllable. A fixed level stays, but the flags are added even
// then; with no syllable waiting nothing happens.
void mark_last(cn_chunk* c, int level, std::uint16_t flags) {
  if (pending_syllables(c) == 0) return;
  cn_syllable& y = c->syllables[last_syllable(c)];
  if ((y.flags & cn_flag_fixed) == 0) y.level = static_cast<std::uint8_t>(level);
  y.flags |= flags;
}

// Returns -1 when the symbol has been dealt with and 0 when it is left to the caller. Branches
// that mark a boundary flush first, so the mark falls on the syllable directly before the symbol.
fe_word process_symbol(tfe_env* env, cn_instance* s, const char* text, int length) {
  if (length < 2) return 0;
  cn_chunk* c = &s->work->chunk;
  const std::uint16_t sym = static_cast<std::uint16_t>((static_cast<unsigned char>(text[0]) << 8) |
                                                       static_cast<unsigned char>(text[1]));
  if (s->factory->prosody_marks != 0 && (sym == 0xa3a3 || sym == 0xa3aa)) {
    cn_chunk_flush(c, env, &s->models);
    // Only flags are set here; cn_sentence_finish turns them into level 4 or 2.
    if (pending_syllables(c) > 0) c->syllables[last_syllable(c)].flags |= sym == 0xa3a3 ? cn_flag_mark_40 : cn_flag_mark_10;
    return -1;
  }
  const bool holds_text = c->text_length > 0;
  if (!holds_text) {
    const bool placeholder = c->text_length >= 2 && static_cast<unsigned char>(c->text[0]) == 0xcc &&
                             static_cast<unsigned char>(c->text[1]) == 0xcc;
    if (sym == 0xa1a1 && (placeholder || pending_syllables(c) > 2)) {
      cn_add_text(env, s, 0, text, 2);
      return -1;
    }
    return 0;
  }
  if (sym == 0xa1a1 || sym == 0xdc87) {
    cn_add_text(env, s, 0, text, 2);
    return -1;
  }
  if (symbol_in(sym, {0xa1a2, 0xa1aa, 0xa3a8, 0xa3a9})) {
    cn_chunk_flush(c, env, &s->models);
    mark_last(c, 4, 0x60);
    return -1;
  }
  if (sym == 0xa1a4) {
    cn_chunk_flush(c, env, &s->models);
    mark_last(c, 2, 0x30);
    return -1;
  }
  // These symbols are taken without any effect on the text or its boundaries.
  if (symbol_in(sym, {0xa1b3, 0xa6e1, 0xa977})) return -1;
  const bool quote = (sym >= 0xa1ae && sym <= 0xa1b1) || (sym >= 0xa1b4 && sym <= 0xa1bb) || sym == 0xa1e4 ||
                     sym == 0xa1e5 || sym == 0xa3a2 || sym == 0xa3a7 || (sym >= 0xa6e4 && sym <= 0xa6eb);
  if (quote) {
    cn_chunk_flush(c, env, &s->models);
    // The quote flag also makes the fallback word pass in cn_sentence_finish skip this syllable.
    mark_last(c, 2, cn_flag_quote | cn_flag_mark_10);
    return -1;
  }
  return 0;
}

// Number mode 1 asks for digits one by one and 2 for a whole number. In other modes the kind
// decides: 5 and 6 are read as digits, 7 as a number, and 12 splits off its leading zeros.
void read_number(tfe_env* env, cn_instance* s, int kind, const char* text, int length) {
  const int mode = s->number_mode;
  const bool one_flag = s->models.mode != 4 && s->factory->one_reading == 0;
  switch (kind) {
    case 5:
      if (mode == 2) cn_add_number(env, s, text, length);
      else cn_add_digit_string(env, s, text, length, one_flag);
      break;
    case 6:
      if (mode == 2) cn_add_number(env, s, text, length);
      else cn_add_digit_string(env, s, text, length, one_flag && mode == 1);
      break;
    case 7:
      if (mode == 1) cn_add_digit_string(env, s, text, length, one_flag);
      else cn_add_number(env, s, text, length);
      break;
    default:  // 12: numbers that may begin with 0
      if (mode == 1) {
        cn_add_digit_string(env, s, text, length, one_flag);
      } else if (mode == 2) {
        cn_add_number(env, s, text, length);
      } else {
        int zeros = 0;
        while (zeros < length && text[zeros] == '0') ++zeros;
        // However many zeros lead, one is spoken: "007" gives "0" and then 7, and "000" gives just
        // "0".
        if (zeros > 0) cn_add_digit_string(env, s, "0", 1, false);
        if (zeros < length) cn_add_number(env, s, text + zeros, length - zeros);
      }
      break;
  }
}

// Expects at least one byte; inst_process has already returned for an empty text.
fe_word process_tag(tfe_env* env, cn_instance* s, const char* text, int length) {
  cn_chunk* c = &s->work->chunk;
  const auto b0 = static_cast<unsigned char>(text[0]);
  const auto b1 = length > 1 ? static_cast<unsigned char>(text[1]) : 0;
  if (b0 == 'q') {
    cn_chunk_flush(c, env, &s->models);
    const int n = length > 1 && b1 >= '0' && b1 <= '9' ? b1 - '0' : 0;
    // Tags the last n syllables, but only if more than n are waiting: with 5 waiting, "q2" tags 5
    // and 4; with 2 waiting it tags none.
    if (n < pending_syllables(c))
      for (int k = 0; k < n; ++k) c->syllables[last_syllable(c) - k].tag = 1;
    return -1;
  }
  if (b0 == 'w') {
    c->mark_position = c->text_length;
    broadcast_param(env, s->factory->listeners, fe_name_disable_l3, 0);
    return -1;
  }
  if (b0 == 'z') {
    cn_chunk_flush(c, env, &s->models);
    if (pending_syllables(c) > 0) c->final_break = c->syllables[last_syllable(c)].level;
    // The low four bits of the digit character are its value, so "z0" sends 0 and "z1" sends 1. A
    // bare "z" also sends 0.
    broadcast_param(env, s->factory->listeners, fe_name_prosody_marks, b1 & 0x0f);
    return -1;
  }
  if (length > 6 && b0 == 0xa3 && (b1 == 0xbd || b1 == 0xab) && s->models.mode == 1) {
    // Two bytes in front and four behind the spelling are cut off: of 11 bytes, 5 remain.
    cn_user_reading(env, s, text + 2, length - 6, b1 == 0xab);
    return -1;
  }
  return 0;
}

// Instance operations.

fe_word inst_destroy(tfe_env* env, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
  auto* s = static_cast<cn_instance*>(self);
  if (s->pattern_table != nullptr) stream_free(env, s->pattern_table);
  voice_resources_close(env, &s->voice);
  cn_stage_fini(env, &s->models);
  // The models and the voice lie inside the instance, so its memory goes last.
  pool_free(env->pool, s, sizeof(cn_instance));
  return 0;
}

// Takes over a buffer lent by the caller as the work area. If it is missing or too small, work
// stays null, and processing and ending then return 0 without doing anything.
fe_word inst_begin(tfe_env* env, void* self, fe_word buffer, fe_word size, fe_word, fe_word, fe_word, fe_word) {
  auto* s = static_cast<cn_instance*>(self);
  s->work = nullptr;
  if (buffer == 0 || static_cast<std::size_t>(size) < sizeof(cn_work)) return 0;
  s->work = reinterpret_cast<cn_work*>(buffer);
  std::memset(static_cast<void*>(s->work), 0, sizeof(cn_work));
  // Set before the reset, which carries it over as the level in front of the first syllable: the
  // text starts after the strongest break.
  s->work->chunk.final_break = 10;
  s->work->chunk.mode = s->models.mode;
  cn_stage_reset(&s->work->chunk, &s->work->sentence);
  s->work->chunk.taiwan = s->factory->taiwan_rules != 0 ? 1 : 0;
  // Set last; without it cn_flush would discard the text.
  s->work->chunk.begun = 1;
  env->stage_marker = 1;
  return -1;
}

// Handles one item of input by its kind. -1 means the item was taken, 0 that it was refused or is
// unknown here.
fe_word inst_process(tfe_env* env, void* self, fe_word kind_word, fe_word text_word, fe_word length_word, fe_word,
                     fe_word, fe_word) {
  auto* s = static_cast<cn_instance*>(self);
  cn_factory* f = s->factory;
  const int kind = static_cast<int>(kind_word);
  const char* text = reinterpret_cast<const char*>(text_word);
  int length = static_cast<int>(length_word);
  if (s->work == nullptr || text == nullptr) return 0;
  // A negative length means that the text ends with a zero byte.
  if (length < 0) length = static_cast<int>(std::strlen(text));
  cn_chunk* c = &s->work->chunk;
  // A boundary that has a level by the time the next item arrives was set by the input, so it is
  // fixed against the later prediction.
  if (pending_syllables(c) > 0 && c->syllables[last_syllable(c)].level != 0)
    c->syllables[last_syllable(c)].flags |= cn_flag_fixed;
  // Two values of the text range force a number mode and override the general number strategy.
  s->number_mode = f->text_range == 65537 ? 1 : f->text_range == 65538 ? 2 : f->number_strategy;
  s->models.en_word_mode = f->en_word_mode;
  const bool number = kind == 5 || kind == 6 || kind == 7 || kind == 12;
  if (number) {
    // Two numbers in a row are flushed apart, so that the second is not read as a continuation of
    // the first.
    if (c->ended_with_number) cn_flush(env, s, false);
  } else {
    c->ended_with_number = 0;
  }
  if (length == 0) return -1;
  // These kinds belong to the other reading system and are passed over as if handled.
  if (((kind == 17 || kind == 33) && s->models.mode == 4) || (kind == 34 && s->models.mode != 4)) return -1;
  switch (kind) {
    case 1: return process_tag(env, s, text, length);
    case 2: return process_symbol(env, s, text, length);
    case 3:
      if (f->supports_chinese == 0) return 0;
      cn_add_text(env, s, 1, text, length);
      return -1;
    case 4:
    case 14:
      if (f->supports_feature10 == 0) return 0;
      cn_add_text(env, s, 2, text, length);
      cn_chunk_flush(c, env, &s->models);
      return -1;
    case 5:
    case 6:
    case 7:
    case 12:
      if (f->supports_chinese == 0) return 0;
      read_number(env, s, kind, text, length);
      // Set after the reading, because a flush during it resets the chunk and would clear this
      // mark.
      s->work->chunk.ended_with_number = 1;
      return -1;
    case 9:
      // A pinyin syllable of the input: the placeholder character with that reading.
      if (f->supports_chinese == 0) return 0;
      // The placeholder must become a syllable first, since a reading can only be given to one
      // that exists.
      cn_add_text(env, s, 1, "\xcc\xcc", 2);
      cn_user_reading(env, s, text, length, false);
      return -1;
    case 10:
      if (f->supports_feature10 == 0) return 0;
      // Flushed before and after, so that the phone string forms a chunk of its own.
      cn_flush(env, s, false);
      en_chunk_phone_string(c, text, length);
      // Marks the text as already read, so the flush does not send it to the English word reader
      // again.
      c->flushed = c->text_length;
      cn_flush(env, s, false);
      return -1;
    default: return 0;
  }
}

fe_word inst_end(tfe_env* env, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
  auto* s = static_cast<cn_instance*>(self);
  if (s->work == nullptr) return 0;
  cn_chunk* c = &s->work->chunk;
  // Waiting text without syllables is flushed too, which clears it from the buffer.
  if (pending_syllables(c) > 0 || c->text_length > 0) cn_flush(env, s, true);
  return 0;
}

// Operations are told apart by their place in the table, so the order must not change.
const fe_op instance_ops[4] = {&inst_destroy, &inst_begin, &inst_process, &inst_end};

// Factory operations.

void listener(tfe_env* env, void* data, const char* name, fe_word value) {
  // Stores a changed setting in the factory. Instances look up most of these as they work, but
  // speaker data, user mode and models are fixed when an instance is created, so such a change
  // reaches only later instances.
  auto* f = static_cast<cn_factory*>(data);
  if (name == fe_name_speaker || name == fe_name_cn_speaker) {
    f->speaker = reinterpret_cast<const fe_id*>(value);
    const bool one = f->speaker != nullptr && f->sections != nullptr && voice_supports(env, f->sections, f->speaker, 1);
    const bool ten =
        f->speaker != nullptr && f->sections != nullptr && voice_supports(env, f->sections, f->speaker, 10);
    // Feature 10 of a voice covers Chinese too, while feature 1 alone leaves the second flag off.
    f->supports_chinese = one || ten ? -1 : 0;
    f->supports_feature10 = ten ? -1 : 0;
  } else if (name == fe_name_display_form) {
    f->display_form = static_cast<std::uint8_t>(value);
  } else if (name == fe_name_style) {
    f->style = static_cast<std::uint8_t>(value);
  } else if (name == fe_name_text_range) {
    f->text_range = value;
  } else if (name == fe_name_internal_language) {
    f->internal_language = reinterpret_cast<const fe_language*>(value);
  } else if (name == fe_name_number_strategy) {
    f->number_strategy = static_cast<std::uint8_t>(value);
  } else if (name == fe_name_cn_one_reading) {
    f->one_reading = static_cast<std::uint8_t>(value);
  } else if (name == fe_name_prosody_marks) {
    f->prosody_marks = value != 0 ? 1 : 0;
  } else if (name == fe_name_en_word_mode) {
    f->en_word_mode = static_cast<std::uint8_t>(value);
  } else if (name == fe_name_disable_l3) {
    f->top_level_disabled = value;
  } else if (name == fe_name_taiwan_rules) {
    f->taiwan_rules = value;
  } else if (name == fe_name_user_mode) {
    const tfe_instance* inst = env->instance;
    // With an instance present, a mode from 0 to 31 whose bit is clear in modes leaves the earlier
    // setting in place. The range tests stand before the shift to keep its count valid.
    if (inst == nullptr || value < 0 || value > 31 || (inst->modes >> value) & 1u) f->user_mode = static_cast<std::uint8_t>(value);
  } else if (name == fe_name_state) {
    f->state = value;
  } else if (name == fe_name_speed || name == fe_name_speed_ce) {
    // Multiplied before dividing to keep precision. With the starting values, 128 for both, the
    // speed is stored unchanged.
    f->speed = static_cast<std::uint16_t>(value * f->speed_constant / f->speed_base);
  } else if (name == fe_name_volume) {
    f->volume = value;
  } else if (name == fe_name_prompt_sounds) {
    f->prompt_switch = value;
  }
}

fe_word factory_destroy(tfe_env* env, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
  auto* f = static_cast<cn_factory*>(self);
  // The listener has to come off the list before the memory goes, or the next broadcast would
  // reach a freed factory.
  listener_pop(env, f->listeners);
  pool_free(env->pool, f, sizeof(cn_factory));
  return 0;
}

// Rates how well this stage suits a language: 3 for Chinese, 1 for English, 0 for not at all.
// Nothing scores until a speaker has been set, as the support flags start at 0.
fe_word factory_score(tfe_env*, void* self, fe_word kind, fe_word argument, fe_word, fe_word, fe_word, fe_word) {
  auto* f = static_cast<cn_factory*>(self);
  const fe_language* lang = f->internal_language;
  if (kind == 12) return lang != nullptr && lang->chinese == 1 && f->supports_chinese != 0 ? 3 : 0;
  if (kind == 11) {
    // The upper part of the argument is the language: 65537 gives 1, which is rated as Chinese.
    if ((argument >> 16) == 1) return f->supports_chinese != 0 ? 3 : 0;
    if ((argument >> 16) == 17) return f->supports_feature10 != 0 ? 1 : 0;
    return 0;
  }
  if (kind == 13) return lang != nullptr && lang->english == 1 && f->supports_feature10 != 0 ? 1 : 0;
  return 0;
}

fe_word factory_create(tfe_env* env, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
  auto* f = static_cast<cn_factory*>(self);
  auto* s = static_cast<cn_instance*>(pool_alloc(env->pool, sizeof(cn_instance)));
  if (s == nullptr) return 0;
  std::memset(static_cast<void*>(s), 0, sizeof *s);
  s->ops = instance_ops;
  s->factory = f;
  s->special_lexicon = env->instance != nullptr ? env->instance->special_lexicon : 0;
  f->top_level_disabled = -1;
  // A failed read leaves the status cleared; the caller stops on it.
  cn_stage_init(env, &s->models, f->sections, f->speaker, f->user_mode, s->special_lexicon != 0);
  // Has to follow cn_stage_init, which zeroes the whole model set.
  s->models.en_word_mode = f->en_word_mode;
  voice_resources_open(env, &s->voice, f->sections, f->speaker, f->state, f->audio, f->units, &f->display_form);
  s->user_mode = f->user_mode;
  if (s->voice.speaker_sections != nullptr && s->user_mode >= 0 && s->user_mode <= 4) {
    // Mode 3 shares the table of mode 0, mode 4 uses the last one, and modes 0 to 2 are their own
    // index. Without speaker sections there is no table, and cn_flush skips the pattern match.
    const int table = s->user_mode == 3 ? 0 : s->user_mode == 4 ? 3 : s->user_mode;
    s->pattern_table = section_find(env, s->voice.speaker_sections, &pattern_tables[table]);
  }
  return reinterpret_cast<fe_word>(s);
}

// As with the instance table, the position is the operation: destroy, score, create.
const fe_op factory_ops[3] = {&factory_destroy, &factory_score, &factory_create};

}  // namespace

// Makes the factory and registers its listener. Speaker and support flags are still empty, so
// Chinese and English text is refused until a speaker setting has arrived.
fe_object* chinese_stage_create(tfe_env* env, section_set* sections, void* player_loader, audio_sink* audio,
                                fe_listener** listeners, unit_sink* units) {
  auto* f = static_cast<cn_factory*>(pool_alloc(env->pool, sizeof(cn_factory)));
  if (f == nullptr) return nullptr;
  std::memset(static_cast<void*>(f), 0, sizeof *f);
  f->ops = factory_ops;
  f->sections = sections;
  f->audio = audio;
  f->listeners = listeners;
  f->units = units;
  f->speed = 1024;
  f->speed_constant = 128;
  f->speed_base = 128;
  f->prompt_switch = -1;
  f->player_loader = player_loader;
  // A factory that cannot receive settings is of no use, so it is freed again and the caller gets
  // null.
  if (!listener_push(env, listeners, &listener, f)) {
    pool_free(env->pool, f, sizeof(cn_factory));
    return nullptr;
  }
  return reinterpret_cast<fe_object*>(f);
}

fe_object* chinese_stage_make(tfe_env* env, audio_sink* audio, unit_sink* units, fe_listener** listeners) {
  // Without an instance the sections are null; the listener checks for that before asking what a
  // voice supports.
  section_set* sections = env->instance != nullptr ? env->instance->sections : nullptr;
  return chinese_stage_create(env, sections, nullptr, audio, listeners, units);
}
