/*
 * Turns text or a phone string into one utterance record of words, syllables and phones, and
 * answers questions about that record. en_stage_process runs the analysis steps over the text,
 * closes the record, calls the result callback and resets the record; en_stage_phones fills the
 * same record from phone codes. The steps and navigation functions share one convention: a
 * syllable's level is the strength of the boundary after it. en_stage_init must come before
 * processing, en_stage_reset before text is added, and en_utterance_finish before the segment
 * functions. The rest opens a speaker's sections and drives the unit emitters.
 */
#include "engine/text/normalise/en_utterance.h"

#include <cstring>

#include "engine/text/normalise/components.h"
#include "engine/text/normalise/en_letters.h"
#include "engine/text/normalise/en_pos.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/phones.h"
#include "engine/text/normalise/pipeline.h"
#include "engine/text/normalise/pool.h"
#include "engine/text/normalise/resource.h"

namespace {

bool is_vowel(int phone) { return phone >= en_first_vowel && phone <= en_last_vowel; }

// The function words with their weak forms (English phone numbers).
struct weak_row {
  const char* word;
  std::uint8_t phones[4];
  int count;
};
// en_weak_forms picks rows by index: row 0 and rows 1 to 3 depend on word tags, rows 4 to 19 do
// not. Moving a row across those limits changes when its form applies.
const weak_row weak_rows[20] = {
    {"that", {14, 39, 7}, 3},  {"had", {9, 39, 19}, 3},  {"has", {9, 39, 15}, 3},    {"have", {9, 35, 17}, 3},
    {"an", {39, 22}, 2},       {"and", {39, 22, 19}, 3}, {"are", {39, 10}, 2},       {"as", {39, 15}, 2},
    {"at", {39, 7}, 2},        {"but", {18, 39, 7}, 3},  {"can", {8, 39, 22}, 3},    {"could", {8, 39, 19}, 3},
    {"for", {5, 39, 10}, 3},   {"from", {5, 10, 39, 21}, 4}, {"of", {39, 17}, 2},   {"to", {7, 39}, 2},
    {"than", {14, 39, 22}, 3}, {"was", {26, 39, 15}, 3}, {"will", {26, 39, 23}, 3},  {"would", {26, 39, 19}, 3}};

// Only the word's own letters are folded to lower case, so text must be given in lower case. The
// length comes from letters, so the word needs no terminator.
bool word_is(const utt_word& w, const char* text) {
  const std::size_t n = std::strlen(text);
  if (w.letters != n || w.text == nullptr) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = w.text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != text[i]) return false;
  }
  return true;
}

// Marks syllable k weak only when it has no stress yet and both the boundary before it and the one
// after it are above 1, that is, when it stands alone between two boundaries.
void set_weak_stress(utterance* u, int k) {
  if (k < 1 || k >= u->syllable_count) return;
  if (u->syllables[k].stress == stress_none && u->syllables[k - 1].level > 1 && u->syllables[k].level > 1)
    u->syllables[k].stress = stress_weak;
}

// Overwrites the word's phones in place, so it acts only when the weak form has exactly as many
// phones as the word has now; otherwise the first_phone values of later words and syllables would
// be wrong. A two-phone "and" therefore keeps its phones, as its row has three.
void copy_weak(utterance* u, int w, const weak_row& row) {
  utt_word& word = u->words[w];
  const int next_phone = w + 1 < u->word_count ? u->words[w + 1].first_phone : u->phone_count;
  const int count = next_phone - word.first_phone;
  if (word.first_phone != u->syllables[word.first_syllable].first_phone || count != row.count) return;
  std::memcpy(u->phones + word.first_phone, row.phones, static_cast<std::size_t>(row.count));
  for (int s = word.first_syllable; s < word.first_syllable + word.syllables; ++s) set_weak_stress(u, s);
}

}  // namespace

// Syllables.

int en_make_syllables(utt_syllable* syllables, const std::uint8_t* phones, int count, const std::uint8_t* stress) {
  // Opens a syllable at each vowel, so consonants after a vowel stay with that vowel's syllable.
  // The caller must leave room for one syllable per vowel and for at least one, since phones
  // without a vowel still make a syllable.
  if (count <= 0) return 0;
  int n = 0;
  for (int i = 0; i < count; ++i) {
    if (!is_vowel(phones[i])) continue;
    utt_syllable& s = syllables[n];
    std::memset(&s, 0, sizeof s);
    // The first syllable also takes the consonants before its vowel: vowels at 2 and 5 give
    // syllables starting at 0 and 5. The numbers are relative to phones, and the caller shifts
    // them.
    s.first_phone = static_cast<std::uint16_t>(n == 0 ? 0 : i);
    s.stress = stress != nullptr ? stress[i] : 0;
    s.position = 1;
    ++n;
  }
  if (n == 0) {
    std::memset(&syllables[0], 0, sizeof syllables[0]);
    n = 1;
  }
  syllables[n - 1].position = 2;
  // A single syllable takes its stress from entry 0, not from its vowel's entry, and anything but
  // primary becomes weak, secondary included.
  if (n == 1) syllables[0].stress = stress != nullptr && stress[0] == stress_primary ? stress_primary : stress_weak;
  return n;
}

// The string pool.

void* utt_pool_take(utterance* utt, std::size_t size) {
  // Sizes are rounded up to a multiple of four, so 5 bytes use 8. When the rest of the pool is too
  // small the answer is null and pool_used stays as it was.
  const std::size_t rounded = (size + 3) & ~static_cast<std::size_t>(3);
  if (rounded > static_cast<std::size_t>(utt_pool_size - utt->pool_used)) return nullptr;
  void* p = utt->pool + utt->pool_used;
  utt->pool_used += static_cast<std::int32_t>(rounded);
  return p;
}

// Gives back what was taken since pool_reset; pointers to those bytes must not be used afterwards,
// as the next take hands them out again.
void utt_pool_rewind(utterance* utt) { utt->pool_used = utt->pool_reset; }

// The sentence stage.

bool en_stage_init(tfe_env* env, en_sentence_stage* stage, section_set* sections) {
  // This clears prosody_marks too, so a caller must set it after init.
  std::memset(stage, 0, sizeof *stage);
  stage->lexicon_open = lexicon_open(env, &stage->lex, sections);
  // A failure returns at once and keeps what is already open; en_stage_fini is what releases it.
  if (!stage->lexicon_open) return false;
  if (!en_break_load(env, &stage->breaks, sections)) return false;
  // Letter-to-sound: a file with the stress tree must hold every letter's tree; a file without
  // any leaves the letters their first audible classes.
  fe_stream* stress = section_find(env, sections, &en_lts_tree_ids[0]);
  if (env->status == 0) return false;
  // The section is opened only to learn whether it exists, so it is freed before en_lts_load runs.
  if (stress != nullptr) {
    stream_free(env, stress);
    stage->lts_open = en_lts_load(env, &stage->lts, sections);
    if (!stage->lts_open) return false;
  } else {
    // lts_open stays false on this path, so en_stage_fini does not unload trees that were not
    // loaded.
    en_lts_classes(&stage->lts);
  }
  // The lexicon now points into the stage itself, so the stage must not be moved or copied to
  // another address while it is open.
  stage->lex.lts = &stage->lts;
  stage->pos = en_pos_load(env, sections);
  if (env->status == 0) return false;
  stage->groups = en_group_load(env, sections);
  if (env->status == 0) return false;
  return en_accent_load(env, &stage->accents, sections);
}

// Releases the parts in the reverse of their opening order. The two open flags are cleared so that
// a second call does not unload the letter trees or close the lexicon again.
void en_stage_fini(tfe_env* env, en_sentence_stage* stage) {
  en_accent_unload(env, &stage->accents);
  en_group_unload(env, stage->groups);
  stage->groups = nullptr;
  en_pos_unload(env, stage->pos);
  stage->pos = nullptr;
  if (stage->lts_open) en_lts_unload(env, &stage->lts);
  stage->lts_open = false;
  stage->lex.lts = nullptr;
  en_break_unload(env, &stage->breaks);
  if (stage->lexicon_open) lexicon_close(env, &stage->lex);
  stage->lexicon_open = false;
}

// Empties the stage's text and the record but keeps the work buffer and the word mode, which
// belong to the caller's setup rather than to one utterance. The answer is the number of phones
// already in place.
int en_stage_reset(en_sentence_stage* stage, utterance* utt) {
  std::memset(stage->text, 0, sizeof stage->text);
  stage->text_length = 0;
  void* work = utt->work;
  const std::size_t work_size = utt->work_size;
  const std::uint8_t mode = utt->word_mode;
  std::memset(utt, 0, sizeof *utt);
  utt->work = work;
  utt->work_size = work_size;
  utt->word_mode = mode;
  for (int k = 0; k < utt_leading_syllables; ++k) utt->syllables[k].stress = stress_sentinel;
  // Level 10 is a boundary as strong as the utterance end, so backward scans from the first real
  // syllable stop here.
  utt->syllables[2].level = 10;
  utt->syllables[2].first_phone = 1;
  utt->phones[0] = 0;
  utt->phones[1] = en_phone_head;
  utt->phone_count = 2;
  utt->syllable_count = utt_leading_syllables;
  utt->segments[0] = utt_leading_syllables;
  return 2;
}

// Needs the tags and the levels, so it runs after tagging and break placement. The first and the
// last word are left out and keep their full forms.
void en_weak_forms(utterance* u) {
  for (int w = 1; w + 1 < u->word_count; ++w) {
    const utt_word& word = u->words[w];
    if (word.letters > 9 || word.text == nullptr) continue;
    // A word directly before a boundary of level 4 or more keeps its full form.
    if (u->syllables[word.first_syllable].level >= 4) continue;
    if (word_is(word, "the")) {
      const int after = word.first_phone + 2;
      // Only the second phone of "the" changes, when the next word starts exactly two phones on
      // with a vowel or phone 25.
      if (after < u->phone_count && (u->phones[after] == 25 || is_vowel(u->phones[after])) &&
          u->words[w + 1].first_phone == after)
        u->phones[word.first_phone + 1] = 42;
      continue;
    }
    const utt_word& next = u->words[w + 1];
    if (word_is(word, "that")) {
      if (word.tag == 11 || next.tag == 3 || next.tag == 12 || next.tag == 14 || next.tag == 18)
        copy_weak(u, w, weak_rows[0]);
      continue;
    }
    bool done = false;
    for (int r = 1; r <= 3 && !done; ++r)
      if (word_is(word, weak_rows[r].word)) {
        // The word counts as found even if the tag does not fit, so "have" before a tag outside 26
        // to 30 keeps its full form.
        if (next.tag >= 26 && next.tag <= 30) copy_weak(u, w, weak_rows[r]);
        done = true;
      }
    for (int r = 4; r < 20 && !done; ++r)
      if (word_is(word, weak_rows[r].word)) {
        copy_weak(u, w, weak_rows[r]);
        done = true;
      }
  }
}

// Closes the record and must run once per reset, since another call would append the end markers
// again. The arrays need room for two more syllables and two more phones.
void en_utterance_finish(utterance* u) {
  if (u->syllable_count < utt_leading_syllables) return;
  u->syllables[u->syllable_count - 1].level = 10;
  for (int k = 0; k < 2; ++k) {
    utt_syllable& s = u->syllables[u->syllable_count++];
    std::memset(&s, 0, sizeof s);
    s.stress = stress_sentinel;
    // Both closing syllables start at the tail phone appended below, which gives the last real
    // syllable an end to measure against.
    s.first_phone = static_cast<std::uint16_t>(u->phone_count);
  }
  u->phones[u->phone_count++] = en_phone_tail;
  u->phones[u->phone_count++] = 0;
  // The maps: phone -> syllable, syllable -> word.
  int s = 0;
  for (int p = 0; p < u->phone_count; ++p) {
    while (s + 1 < u->syllable_count && u->syllables[s + 1].first_phone <= p && s + 1 >= utt_leading_syllables) ++s;
    u->phone_syllable[p] = static_cast<std::uint16_t>(p < 2 ? 2 : s);
  }
  // Syllables outside any word, such as the leading and closing ones, keep 0xffff.
  for (int k = 0; k < u->syllable_count; ++k) u->syllable_word[k] = 0xffff;
  for (int w = 0; w < u->word_count; ++w)
    for (int k = u->words[w].first_syllable; k < u->words[w].first_syllable + u->words[w].syllables; ++k)
      u->syllable_word[k] = static_cast<std::uint16_t>(w);
  // Runs after the last level is raised to 10, so a one-syllable word at the end can qualify too.
  // The limit leaves out the two closing syllables.
  for (int k = utt_leading_syllables; k + 2 < u->syllable_count; ++k) set_weak_stress(u, k);
  // The groups of the grouping step, or the words.
  if (u->segment_count == 0) u->segment_count = u->word_count;
  // This extra entry is one past the last real syllable, so segments[j + 1] is valid for the last
  // segment as well.
  u->segments[u->segment_count] = static_cast<std::uint16_t>(u->syllable_count - 2);
}

// Text can arrive in several calls, as the record is reset only after a final one. A final call
// with null or empty text just closes and delivers what has gathered.
void en_stage_process(tfe_env* env, en_sentence_stage* stage, utterance* utt, const char* text, int length,
                      en_result_fn result, void* user, bool final) {
  if (env->status == 0 || utt->syllable_count < utt_leading_syllables) return;
  if (text != nullptr && length > 0) {
    // The record keeps pointers into the caller's text, not a copy, so the text must stay alive
    // until the utterance has been delivered.
    utt->text_start = text;
    utt->text_end = text + length;
    const int added = en_scan_sentence(env, stage, utt, text, length);
    if (env->status == 0) return;
    if (added > 0) {
      // The order matters: weak forms read the tags and the levels, so they come last. Phrase
      // breaks are computed only when prosody marks are off.
      en_pos_tag(env, stage->pos, utt);
      en_group_syllables(env, stage->groups, utt, stage->prosody_marks != 0);
      if (stage->prosody_marks == 0) en_phrase_breaks(env, &stage->breaks, utt, &stage->lex);
      const fe_object* pipeline = env->instance != nullptr ? env->instance->pipeline : nullptr;
      en_place_accents(env, &stage->accents, utt, pipeline_window(pipeline));
      en_weak_forms(utt);
      // Level 2 is the ordinary end of a word, which fits if more text follows;
      // en_utterance_finish raises it to 10 if none does.
      if (utt->syllable_count > utt_leading_syllables) utt->syllables[utt->syllable_count - 1].level = 2;
    }
  }
  if (!final || utt->syllable_count < utt_leading_syllables) return;
  en_utterance_finish(utt);
  // The callback must take what it needs before it returns, because the reset that follows wipes
  // the record and the text buffer.
  if (result != nullptr) result(env, stage, user);
  en_stage_reset(stage, utt);
}

// Phone strings.

namespace {
struct phone_code {
  unsigned char a;
  unsigned char b;
  std::uint8_t phone;
};
// These pairs must be tried before the single bytes, whose first bytes overlap: 0x61 0x75 is phone
// 30, while read singly it would be 28 and then 45.
const phone_code two_byte_codes[] = {{0x61, 0xcf, 28}, {0xc3, 0xcf, 34}, {0x61, 0x75, 30}, {0x61, 0x69, 31},
                                     {0x65, 0xcf, 41}, {0x65, 0x69, 37}, {0x69, 0xcf, 44}, {0xc1, 0x75, 40},
                                     {0xc3, 0x69, 33}, {0x75, 0xcf, 47}, {0x74, 0xc5, 2},  {0xc1, 0xcf, 41},
                                     {0x64, 0xc7, 16}};
const phone_code one_byte_codes[] = {
    {0xc3, 0, 28}, {0xe6, 0, 35}, {0xc6, 0, 29}, {0xc1, 0, 39}, {0xc4, 0, 35}, {0x61, 0, 28}, {0x65, 0, 36},
    {0x69, 0, 42}, {0x75, 0, 45}, {0xcb, 0, 2},  {0xf0, 0, 14}, {0x68, 0, 9},  {0xc9, 0, 16}, {0xc0, 0, 24},
    {0xc5, 0, 3},  {0xcc, 0, 4},  {0xc7, 0, 13}, {0x6a, 0, 25}, {0x64, 0, 19}, {0x6b, 0, 8},  {0x6c, 0, 23},
    {0x6d, 0, 21}, {0x6e, 0, 22}, {0x62, 0, 18}, {0x66, 0, 5},  {0x67, 0, 20}, {0x6f, 0, 40}, {0x70, 0, 6},
    {0x72, 0, 10}, {0x73, 0, 1},  {0x74, 0, 7},  {0x76, 0, 17}, {0x77, 0, 26}, {0x7a, 0, 15}};
}  // namespace

// Answers how many phones were written, 0 to 2, so out needs room for two. For an unknown byte
// taken stays 0, and the caller has to step over it itself.
int en_phone_code(const char* text, int length, std::uint8_t* out, int* taken) {
  *taken = 0;
  if (text == nullptr || length <= 0) return 0;
  const auto b = static_cast<unsigned char>(text[0]);
  if (length > 1)
    for (const auto& c : two_byte_codes)
      if (c.a == b && c.b == static_cast<unsigned char>(text[1])) {
        out[0] = c.phone;
        *taken = 2;
        return 1;
      }
  for (const auto& c : one_byte_codes)
    if (c.a == b) {
      out[0] = c.phone;
      *taken = 1;
      return 1;
    }
  // These two bytes stand for two phones each: 0xca gives 7 and 1, 0xc8 gives 19 and 15.
  if (b == 0xca || b == 0xc8) {
    out[0] = b == 0xca ? 7 : 19;
    out[1] = b == 0xca ? 1 : 15;
    *taken = 1;
    return 2;
  }
  return 0;
}

// Builds a whole record without lexicon or analysis: it first decodes phones and stress into local
// arrays, then cuts them into words and closes the record. Unknown bytes are skipped. The answer
// is the byte offset at which reading stopped.
int en_stage_phones(tfe_env* env, en_sentence_stage* stage, utterance* u, const char* text, int length) {
  en_stage_reset(stage, u);
  if (env->status == 0 || text == nullptr) return 0;
  std::uint8_t phones[utt_max_phones];
  std::uint8_t stress[utt_max_phones] = {};
  int count = 0;
  int syllables = 0;
  int current_vowel = -1;
  int current_start = -1;
  int i = 0;
  while (i < length && count < utt_max_phones) {
    const auto b = static_cast<unsigned char>(text[i]);
    // A stress byte comes after the vowel it marks; before the first vowel it has no effect. Two
    // entries are set because en_make_syllables reads the vowel's entry for several syllables but
    // entry 0 for a single one.
    if (b == 0xcd || b == 0xce) {
      // The stress of the syllable being built, at its vowel and at its first phone.
      if (current_vowel >= 0) stress[current_vowel] = stress[current_start] = b == 0xcd ? stress_primary : stress_secondary;
      ++i;
      continue;
    }
    int taken = 0;
    std::uint8_t out[2] = {0, 0};
    int n = 0;
    if (i + 1 < length)
      for (const auto& c : two_byte_codes)
        if (c.a == b && c.b == static_cast<unsigned char>(text[i + 1])) {
          out[n++] = c.phone, taken = 2;
          break;
        }
    if (taken == 0)
      for (const auto& c : one_byte_codes)
        if (c.a == b) {
          out[n++] = c.phone, taken = 1;
          break;
        }
    if (taken == 0 && (b == 0xca || b == 0xc8)) {
      out[n++] = b == 0xca ? 7 : 19;
      out[n++] = b == 0xca ? 1 : 15;
      taken = 1;
    }
    if (taken == 0) {
      ++i;
      continue;
    }
    for (int k = 0; k < n && count < utt_max_phones; ++k) {
      if (is_vowel(out[k])) {
        if (syllables >= utt_max_syllables) break;
        // The first syllable starts at phone 0 to include its leading consonants, as in
        // en_make_syllables.
        current_start = syllables == 0 ? 0 : count;
        ++syllables;
        current_vowel = count;
      }
      phones[count++] = out[k];
    }
    if (syllables >= utt_max_syllables) break;
    i += taken;
  }
  // Syllables 16 phones at a time, each group a word of the record.
  for (int start = 0; start < count; start += lex_max_phones) {
    const int n = count - start < lex_max_phones ? count - start : lex_max_phones;
    if (u->word_count >= utt_max_words - 1) break;
    utt_word& w = u->words[u->word_count];
    std::memset(&w, 0, sizeof w);
    w.first_syllable = static_cast<std::uint16_t>(u->syllable_count);
    w.first_phone = static_cast<std::uint16_t>(u->phone_count);
    w.kind = 4;
    const int made = en_make_syllables(u->syllables + u->syllable_count, phones + start, n, stress + start);
    for (int k = 0; k < made; ++k) {
      utt_syllable& s = u->syllables[u->syllable_count + k];
      // Shifts the start from the group to the whole record, so it must happen before phone_count
      // grows below.
      s.first_phone = static_cast<std::uint16_t>(s.first_phone + u->phone_count);
      // Level 0 joins syllables inside the word and 2 marks its end.
      s.level = k + 1 == made ? 2 : 0;
    }
    std::memcpy(u->phones + u->phone_count, phones + start, static_cast<std::size_t>(n));
    w.syllables = static_cast<std::uint8_t>(made);
    // segment_count stays 0 here, so en_utterance_finish takes these entries as one segment per
    // word.
    u->segments[u->word_count] = w.first_syllable;
    u->syllable_count += made;
    u->phone_count += n;
    ++u->word_count;
  }
  en_utterance_finish(u);
  return i;
}

// Navigation.

int syl_level_before(const utterance* u, int k) {
  if (k < 1 || k > u->syllable_count - 2) return 10;
  return u->syllables[k - 1].level;
}

int syl_level_after(const utterance* u, int k) {
  if (k < 1 || k > u->syllable_count - 2) return 10;
  return u->syllables[k].level;
}

int seg_level_before(const utterance* u, int j) {
  if (j < 0 || j >= u->segment_count) return 10;
  return syl_level_before(u, u->segments[j]);
}

// Looks at the segment's last syllable, found through the start of the next segment, so the
// closing entry written by en_utterance_finish must be there.
int seg_level_after(const utterance* u, int j) {
  if (j < 0 || j >= u->segment_count) return 10;
  return syl_level_after(u, u->segments[j + 1] - 1);
}

int seg_syllables(const utterance* u, int j) {
  if (j < 0 || j >= u->segment_count) return 0;
  int n = u->segments[j + 1] - u->segments[j];
  const int last = u->segments[j + 1] - 1;
  // A last syllable that starts with en_phone_head or a higher number is not counted: a segment
  // from 3 to 6 then has 2 syllables instead of 3.
  if (n > 0 && last >= 0 && last < u->syllable_count && u->phones[u->syllables[last].first_phone] >= en_phone_head) --n;
  return n;
}

// Counts the syllables after k up to and including the one that closes the unit, the first with at
// least the given level. For levels 0, 2, 4 and level 4, the first syllable gives 2 and the last
// gives 0.
int syls_after_in_unit(const utterance* u, int k, int level) {
  int n = 0;
  for (int s = k; s < u->syllable_count - 1 && u->syllables[s].level < level; ++s) ++n;
  return n;
}

// Stops at the first earlier syllable whose level reaches the limit, as that one closes the
// previous unit.
int syls_before_in_unit(const utterance* u, int k, int level) {
  int n = 0;
  for (int s = k - 1; s >= 0 && u->syllables[s].level < level; --s) ++n;
  return n;
}

int span_syllables(const utterance* u, int k, int level) {
  return syls_before_in_unit(u, k, level) + syls_after_in_unit(u, k, level) + 1;
}

// Searches the words themselves and not syllable_word, so it also works before
// en_utterance_finish. Syllables outside any word give -1.
int word_of_syllable(const utterance* u, int k) {
  for (int w = 0; w < u->word_count; ++w)
    if (k >= u->words[w].first_syllable && k < u->words[w].first_syllable + u->words[w].syllables) return w;
  return -1;
}

// Answers 0 when either end of the unit lies outside the words.
int span_words(const utterance* u, int k, int level) {
  const int first = k - syls_before_in_unit(u, k, level);
  const int last = k + syls_after_in_unit(u, k, level);
  const int a = word_of_syllable(u, first);
  const int b = word_of_syllable(u, last);
  return a < 0 || b < 0 ? 0 : b - a + 1;
}

// Looks only at the phones of syllable k and answers an index into phones, not a phone number.
int span_first_vowel(const utterance* u, int k) {
  if (k < 0 || k >= u->syllable_count) return -1;
  const int end = k + 1 < u->syllable_count ? u->syllables[k + 1].first_phone : u->phone_count;
  for (int p = u->syllables[k].first_phone; p < end; ++p)
    if (is_vowel(u->phones[p])) return p;
  return -1;
}

// Level 4 or more ends a phrase. Syllable k itself is left out, and weak stress does not count.
int stressed_before_in_phrase(const utterance* u, int k) {
  int n = 0;
  for (int s = k - 1; s >= 0 && u->syllables[s].level < 4; --s)
    n += u->syllables[s].stress == stress_primary || u->syllables[s].stress == stress_secondary;
  return n;
}

int stressed_after_in_phrase(const utterance* u, int k) {
  int n = 0;
  // Testing the level of the syllable before s makes the answer 0 when k itself ends the phrase.
  for (int s = k + 1; s < u->syllable_count && u->syllables[s - 1].level < 4; ++s)
    n += u->syllables[s].stress == stress_primary || u->syllables[s].stress == stress_secondary;
  return n;
}

// Since a word ends with level 2 or more, this counts the syllables before k in the same word.
int syls_weakly_joined_before(const utterance* u, int k) {
  int n = 0;
  for (int s = k - 1; s >= 0 && u->syllables[s].level < 2; --s) ++n;
  return n;
}

// Counts boundaries above 3 inside the unit, without the one that closes it. Levels 2, 4, 2, 10
// give 1 for level 10; for a level of 4 or less the answer is 0, as such a boundary would end the
// unit.
int breaks_in_unit(const utterance* u, int k, int level) {
  const int first = k - syls_before_in_unit(u, k, level);
  const int last = k + syls_after_in_unit(u, k, level);
  int n = 0;
  for (int s = first; s < last; ++s) n += u->syllables[s].level > 3;
  return n;
}

// Moves on to the syllable that ends the phrase, gives its tone and answers the index just past
// its phones, or -1 when the phone is out of range or no syllable follows.
int span_end_phone(const utterance* u, int phone, std::uint8_t* tone) {
  *tone = 0;
  if (phone < 0 || phone >= u->phone_count) return -1;
  int k = u->phone_syllable[phone];
  while (k < u->syllable_count - 1 && u->syllables[k].level < 4) ++k;
  *tone = u->syllables[k].tone;
  return k + 1 < u->syllable_count ? u->syllables[k + 1].first_phone : -1;
}

// Voice resources.

namespace {
const fe_id voice_section_ids[3] = {
    {0x5f07ed22, 0xa7b0, 0x4d92, {0x86, 0x89, 0x6f, 0x25, 0x63, 0xc4, 0xba, 0x5b}},
    {0x2c258d39, 0x3825, 0x405a, {0x84, 0x85, 0x61, 0xa8, 0x9d, 0x32, 0xcc, 0x8f}},
    {0x98fb194b, 0x582d, 0x4ec0, {0x99, 0x5a, 0x5e, 0xa1, 0x4f, 0x64, 0xf1, 0xc9}}};
const fe_id english_marker_id{0xf2f9558c, 0x4c2c, 0x4326, {0xb4, 0x83, 0x72, 0x34, 0x30, 0xb3, 0x0c, 0xb1}};
const fe_id feature_list_fallback_id{0x66c2f58f, 0xb3fb, 0x4e4f, {0xb9, 0x9b, 0x61, 0xf4, 0x4f, 0x0f, 0xbe, 0x28}};
}  // namespace

// One of the three sections may be missing and stays null; only a cleared status makes that a
// failure. After a false answer voice_resources_close still has to release what was opened. The
// display_form pointer is kept, so its target must outlive the holder.
bool voice_resources_open(tfe_env* env, voice_resources* holder, section_set* sections, const fe_id* resource,
                          fe_word value, audio_sink* audio, unit_sink* units, const std::uint8_t* display_form) {
  std::memset(holder, 0, sizeof *holder);
  holder->value = value;
  holder->audio = audio;
  holder->units = units;
  holder->display_form = display_form;
  if (sections == nullptr || resource == nullptr) return false;
  holder->speaker_sections = section_find_all(env, sections, resource);
  if (holder->speaker_sections == nullptr) return false;
  for (int i = 0; i < 3 && env->status != 0; ++i)
    holder->sections[i] = section_find(env, holder->speaker_sections, &voice_section_ids[i]);
  return env->status != 0;
}

// The streams were found in the speaker's section set, so they are freed before it. Pointers are
// set to null, which makes a second call do nothing.
void voice_resources_close(tfe_env* env, voice_resources* holder) {
  for (int i = 2; i >= 0; --i)
    if (holder->sections[i] != nullptr) stream_free(env, holder->sections[i]);
  if (holder->speaker_sections != nullptr) section_set_free(env, holder->speaker_sections);
  holder->speaker_sections = nullptr;
  for (auto& s : holder->sections) s = nullptr;
}

bool voice_supports(tfe_env* env, section_set* sections, const fe_id* resource, int language) {
  section_set* own = section_find_all(env, sections, resource);
  if (own == nullptr) return false;
  bool yes = false;
  // Language 5 is decided by the marker section alone. Others are looked up in the list section;
  // without a list, the fallback section means yes for whatever language was asked.
  if (language == 5) {
    fe_stream* s = section_find(env, own, &english_marker_id);
    yes = s != nullptr;
    if (s != nullptr) stream_free(env, s);
  } else if (fe_stream* list = section_find(env, own, &voice_section_ids[2]); list != nullptr) {
    const std::uint32_t size = list->end == stream_unbounded ? stream_unbounded : list->end - list->base;
    list->pos = list->base;
    // After the u16 record count, a record is four skipped bytes, a u16 code count n and n u16
    // codes. With n = 3 a record takes 12 bytes, so the second one starts at 14.
    std::uint32_t at = 2;
    const std::uint16_t records = stream_read_u16(env, list);
    for (std::uint16_t r = 0; r < records && !yes && env->status != 0 && at + 6 <= size; ++r) {
      list->pos = list->base + at + 4;
      const std::uint16_t n = stream_read_u16(env, list);
      for (std::uint16_t c = 0; c < n && env->status != 0 && at + 6 + 2u * c + 2 <= size; ++c)
        if (stream_read_u16(env, list) == language) yes = true;
      at += 6 + 2u * n;
    }
    stream_free(env, list);
  } else if (fe_stream* other = section_find(env, own, &feature_list_fallback_id); other != nullptr) {
    yes = true;
    stream_free(env, other);
  }
  section_set_free(env, own);
  return yes;
}

// Unit output.

void range_emit_units(tfe_env* env, int first, int last, voice_resources* context, unit_adapter* adapter, void* state,
                      const fe_word* running) {
  // Without emitters or a unit sink, or with an empty range, nothing is sent, not even begin.
  const fe_unit_emitters* e = fe_makers.unit_emitters;
  if (e == nullptr || context == nullptr || context->units == nullptr || first > last) return;
  e->begin(env, context, adapter, state, first - 1, last);
  for (int i = first; i <= last && env->status != 0; ++i) {
    // The flag is read again before each unit, so output can be stopped midway; end is then not
    // called, nor is it after a cleared status. A null pointer means the run cannot be stopped
    // this way.
    if (running != nullptr && *running == 0) return;
    // Units whose value is 255 are passed over without output.
    if (adapter->value(adapter, i) != 255) e->emit(env, context, adapter, state, i, last);
  }
  if (env->status != 0 && (running == nullptr || *running != 0)) e->end(env, context, adapter, state, last);
}
