/*
 * Splits the syllables of an utterance into prosodic groups and marks accents and boundary tones
 * on them, all in place in the utterance record. Group starts come from prosody marks, from whole
 * words or from chunking rules, and the rules also rewrite levels, stress and first phones. Accent
 * placement turns each real syllable into a feature vector for the trees, and the tones follow
 * from the levels and a hash of the text. Levels and stress feed those features, so grouping has
 * to be settled before accents are placed. A zero env->status means failure.
 */
#include "engine/text/normalise/en_accents.h"

#include <cstring>

#include "engine/text/normalise/en_pos.h"
#include "engine/text/normalise/en_questions.h"
#include "engine/text/normalise/en_utterance.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/pool.h"
#include "engine/text/normalise/resource.h"
#include "engine/text/normalise/scans.h"

const fe_id en_group_id = {0x7087956b, 0x5062, 0x413b, {0xb4, 0xf4, 0xc4, 0x14, 0x7a, 0xff, 0xd1, 0xaa}};
const fe_id en_accent_id = {0x3826ca7e, 0xf166, 0x44b7, {0xb3, 0x16, 0x03, 0x17, 0x82, 0xb3, 0x6a, 0x9a}};
const fe_id en_accent_tree_id = {0x22a880a1, 0xb13f, 0x4cb2, {0x9c, 0x60, 0xc6, 0xc3, 0x64, 0x40, 0x0a, 0x31}};

namespace {

constexpr int first_real = utt_leading_syllables;

bool is_vowel(int phone) { return phone >= 27 && phone <= 47; }

std::uint32_t section_bytes(const fe_stream* s) {
  if (s->end != stream_unbounded) return s->end - s->base;
  return s->record->size > s->base ? s->record->size - s->base : 0;
}

// The segment list from the starts gathered (the first is always the first real syllable).
void store_starts(utterance* u, const std::uint16_t* starts, int n) {
  for (int i = 0; i < n && i < utt_max_words + 2; ++i) u->segments[i] = starts[i];
  // The last start gathered is the closing bound, so n starts make n - 1 segments: 3, 7, 9 gives
  // two groups, 3 to 6 and 7 to 8.
  u->segment_count = (n < utt_max_words + 2 ? n : utt_max_words + 2) - 1;
}

// Every word a group.
void word_groups(utterance* u) {
  for (int w = 0; w < u->word_count; ++w) u->segments[w] = u->words[w].first_syllable;
  u->segments[u->word_count] = static_cast<std::uint16_t>(u->syllable_count);
  u->segment_count = u->word_count;
}

int tag_group(int tag) {
  switch (tag) {
    case en_tag_cc: case en_tag_dt: case en_tag_in: case en_tag_of: return 1;
    case en_tag_md: case en_tag_to: return 2;
    case en_tag_vb: case en_tag_vbd: case en_tag_vbg: case en_tag_vbn: return 3;
    case en_tag_wdt: case en_tag_wp: case en_tag_wrb: return 4;
    case en_tag_boundary: case en_tag_nn: case en_tag_nnp: case en_tag_nnps: case en_tag_nns: case en_tag_vbz: return 5;
    case en_tag_pos: case en_tag_rb: case en_tag_rbs: return 6;
    case en_tag_ex: case en_tag_fw: case en_tag_rp: case en_tag_uh: return 7;
    case en_tag_cd: case en_tag_pdt: case en_tag_rbr: return 8;
    case en_tag_sym: return 9;
    case en_tag_jj: case en_tag_jjr: case en_tag_jjs: case en_tag_prp: return 10;
    default: return 255;
  }
}

bool content_tag(int tag) {
  switch (tag) {
    case en_tag_cd: case en_tag_ex: case en_tag_jj: case en_tag_jjr: case en_tag_jjs: case en_tag_nn: case en_tag_nnp:
    case en_tag_nnps: case en_tag_nns: case en_tag_pdt: case en_tag_prp: case en_tag_rb: case en_tag_rbr:
    case en_tag_rbs: case en_tag_uh: case en_tag_vb: case en_tag_vbd: case en_tag_vbg: case en_tag_vbz: return true;
    default: return false;
  }
}

int stress_code(int stress) { return stress == stress_primary ? 1 : stress == stress_secondary ? 2 : 0; }
// Closes the gaps in the level numbers: 4 becomes 3 and 10 becomes 4. Levels 3 and 4 therefore
// share a code.
int level_code(int level) { return level == 4 ? 3 : level == 10 ? 4 : level; }

// 100 x (boundaries above 3 in the unit of `level` holding s, up to s; at least 1) / (all of them).
int break_share(const utterance* u, int s, int level) {
  // With four such boundaries in the unit, two of them up to s, the answer is 50; a unit with none
  // gives 100, since both counts are raised to 1.
  const int first = s - syls_before_in_unit(u, s, level);
  int upto = 0;
  for (int k = first; k <= s; ++k) upto += u->syllables[k].level > 3;
  if (upto < 1) upto = 1;
  int all = breaks_in_unit(u, s, level);
  if (all < 1) all = 1;
  return 100 * upto / all;
}

std::uint8_t byte(int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

// Grouping.

fe_stream* en_group_load(tfe_env* env, section_set* sections) { return section_find(env, sections, &en_group_id); }

void en_group_unload(tfe_env* env, fe_stream* stream) {
  if (stream != nullptr) stream_free(env, stream);
}

// Fuses syllable s with the one before it. Level 1 removes the boundary, and a consonant before s
// becomes its onset when s opens with a vowel, or with phone 25 after phone 19 or 7. Only
// first_phone moves back by one; the phone array is untouched.
void en_join_syllable(utterance* u, int s) {
  if (s < 1 || s >= u->syllable_count) return;
  u->syllables[s - 1].level = 1;
  const int first = u->syllables[s].first_phone;
  if (first < 1) return;
  const int f = u->phones[first];
  const int p = u->phones[first - 1];
  if (!is_vowel(p) && p != 24 && (is_vowel(f) || (f == 25 && (p == 19 || p == 7))))
    u->syllables[s].first_phone = static_cast<std::uint16_t>(first - 1);
}

// Marks win over the rules, and without a rule section every word is a group. An utterance without
// real syllables keeps the segments it had.
void en_group_syllables(tfe_env* env, fe_stream* stream, utterance* u, bool prosody_marks) {
  if (env->status == 0 || u->syllable_count <= first_real) return;
  std::uint16_t starts[utt_max_words + 2];
  int n = 0;
  if (prosody_marks) {
    starts[n++] = first_real;
    for (int s = first_real; s < u->syllable_count && n < utt_max_words + 2; ++s) {
      const int level = u->syllables[s].level;
      if (level == 2 || level == 4 || level == 10) starts[n++] = static_cast<std::uint16_t>(s + 1);
    }
    store_starts(u, starts, n);
    return;
  }
  if (stream == nullptr) {
    word_groups(u);
    return;
  }
  // The head area: the chunking tests; the rule trees follow it.
  stream->pos = stream->base;
  const std::uint32_t head = stream_read_u32(env, stream);
  if (env->status == 0) return;
  const std::uint32_t size = section_bytes(stream);
  // The head counts its own four size bytes, so less than 4 is malformed; more than the section
  // would put the rule trees outside it.
  if (head < 4 || head > size) {
    env->status = 0;
    return;
  }
  stream->pos = stream->base;
  auto* tests = static_cast<const std::uint8_t*>(stream_load_bytes(env, stream, head));
  if (tests == nullptr) return;
  fe_stream rules{};
  stream_init(&rules, stream->record, stream->base + head, size - head);
  const std::int32_t status = env->status;
  auto* c = static_cast<chunk_ctx*>(pool_alloc(env->pool, sizeof(chunk_ctx)));
  if (c == nullptr) {
    // A refused block changes nothing.
    env->status = status;
    stream_unload(env, stream);
    return;
  }
  std::memset(static_cast<void*>(c), 0, sizeof *c);
  c->kind = 2;
  c->count = u->syllable_count - first_real;
  c->phones = u->phones;
  for (int w = 0; w < u->word_count; ++w) {
    const utt_word& word = u->words[w];
    for (int k = 0; k < word.syllables; ++k) {
      const int p = word.first_syllable + k - first_real;
      if (p < 0 || p >= c->count) continue;
      // The first syllable of a word carries the word's length and later ones their negative
      // index: three syllables give 3, -1, -2.
      c->word[p] = static_cast<std::int16_t>(k == 0 ? word.syllables : -k);
      if (k == 0) {
        c->tag[p] = word.tag;
        c->text_length[p] = word.letters;
      }
    }
  }
  for (int p = 0; p < c->count; ++p) {
    const int s = p + first_real;
    c->first_phone[p] = u->syllables[s].first_phone;
    c->text[p] = u->words[word_of_syllable(u, s) >= 0 ? word_of_syllable(u, s) : 0].text;
    c->language[p] = 2;
  }
  chunk_ctx_start(c);
  chunk_run(env, &rules, c, tests, static_cast<int>(head));
  if (env->status != 0) {
    starts[n++] = first_real;
    for (int p = 0; p < c->count; ++p) {
      const int s = p + first_real;
      // A brk score above the join score ends the group after s. Otherwise, ties included, s stays
      // with its neighbour, and a level above 1 means a word boundary has to be removed.
      if (c->join[p] < c->brk[p]) {
        if (n < utt_max_words + 2) starts[n++] = static_cast<std::uint16_t>(s + 1);
      } else if (u->syllables[s].level > 1 && s + 1 < u->syllable_count) {
        en_join_syllable(u, s + 1);
        if (u->syllables[s].stress == stress_weak) u->syllables[s].stress = stress_none;
        if (u->syllables[s + 1].stress == stress_weak) u->syllables[s + 1].stress = stress_none;
      }
    }
    // If the last syllable ended a group, the closing bound is already there; a second one would
    // add an empty segment.
    if (starts[n - 1] != u->syllable_count && n < utt_max_words + 2) starts[n++] = static_cast<std::uint16_t>(u->syllable_count);
    store_starts(u, starts, n);
  }
  // Also reached after a failed chunk_run, so the context and the loaded tests are released either
  // way.
  pool_free(env->pool, c, sizeof(chunk_ctx));
  stream_unload(env, stream);
}

// Accents.

bool en_accent_load(tfe_env* env, en_accent_model* model, section_set* sections) {
  std::memset(model, 0, sizeof *model);
  fe_stream* s = section_find(env, sections, &en_accent_id);
  if (env->status == 0) return false;
  if (s == nullptr) return true;
  model->stream = s;
  const std::uint32_t size = section_bytes(s);
  s->pos = s->base;
  auto* bytes = static_cast<const std::uint8_t*>(size >= 4u * en_accent_trees ? stream_load_bytes(env, s, size) : nullptr);
  bool ok = bytes != nullptr;
  for (int t = 0; ok && t < en_accent_trees; ++t) {
    std::uint32_t at = 0;
    std::memcpy(&at, bytes + 4 * t, 4);
    // The table holds offsets without lengths, so each tree is bounded by the end of the section.
    ok = at < size && en_tree_from_bytes(&model->trees[t], bytes + at, size - at);
  }
  if (ok) {
    model->bytes = bytes;
    model->size = size;
    // The tree section opened with the accent trees (no step walks it).
    fe_stream* companion = section_find(env, sections, &en_accent_tree_id);
    if (env->status == 0) ok = false;
    if (companion != nullptr) {
      // The lookup only tells whether the section exists. en_tree_load finds it again by id, so
      // this stream is released first.
      stream_free(env, companion);
      ok = ok && en_tree_load(env, &model->companion, sections, &en_accent_tree_id);
      model->companion_loaded = ok;
    }
  }
  if (!ok) {
    en_accent_unload(env, model);
    // Has to follow the unload, which restores the status it found; a malformed model is then
    // reported even when every read worked.
    env->status = 0;
    return false;
  }
  return true;
}

void en_accent_unload(tfe_env* env, en_accent_model* model) {
  // The status on entry is put back at the end, so releasing neither hides nor creates an error.
  const std::int32_t saved = env->status;
  if (model->companion_loaded) en_tree_free(env, &model->companion);
  if (model->stream != nullptr) {
    if (model->stream->loaded != nullptr) stream_unload(env, model->stream);
    stream_free(env, model->stream);
  }
  std::memset(model, 0, sizeof *model);
  env->status = saved;
}

// The trees address the features by position, so the slots must keep their order. Tags are shifted
// by one to leave 0 for a missing neighbour. Syllable s - 1 is read, so s must be at least 1.
void en_accent_features_of(const utterance* u, int s, std::uint8_t* f) {
  const int w = word_of_syllable(u, s);
  auto tag = [&](int x) { return x >= 0 && x < u->word_count ? u->words[x].tag + 1 : 0; };
  const int t = w >= 0 ? u->words[w].tag : 0;
  f[0] = byte(t + 1);
  f[1] = static_cast<std::uint8_t>(tag_group(t) - 1);
  f[2] = byte(tag(w - 1));
  f[3] = byte(w >= 2 ? tag(w - 2) : 0);
  f[4] = byte(t + 1);
  f[5] = byte(tag(w + 1));
  f[6] = byte(stress_code(u->syllables[s].stress));
  f[7] = byte(level_code(u->syllables[s - 1].level));
  f[8] = byte(level_code(u->syllables[s].level));
  f[9] = byte(syls_after_in_unit(u, s, 8));
  f[10] = byte(syls_before_in_unit(u, s, 2));
  f[11] = byte(syls_before_in_unit(u, s, 4));
  f[12] = byte(syls_before_in_unit(u, s, 8));
  f[13] = byte(w >= 0 ? u->words[w].syllables : 0);
  f[14] = byte(span_syllables(u, s, 4));
  f[15] = byte(span_words(u, s, 4));
  const int vowel = span_first_vowel(u, s);
  f[16] = byte(vowel >= 0 ? u->phones[vowel] - 28 : 0);
  f[17] = byte(stressed_before_in_phrase(u, s));
  f[18] = byte(stressed_after_in_phrase(u, s));
  auto near = [&](int k) {
    if (k < 0 || k >= u->syllable_count) return 0;
    const int st = u->syllables[k].stress;
    return (st == stress_sentinel ? 255 : stress_code(st)) + 1;
  };
  // A plain cast instead of byte(): the sentinel's 255 + 1 must wrap to 0, the value for no
  // neighbour, where clamping would give 255. Unstressed gives 1, primary 2 and secondary 3.
  f[19] = static_cast<std::uint8_t>(near(s - 1));
  f[20] = static_cast<std::uint8_t>(near(s + 1));
  f[21] = byte(break_share(u, s, 8));
  f[22] = byte(break_share(u, s, 10));
  f[23] = content_tag(t) ? 0 : 1;
  f[24] = byte(syls_weakly_joined_before(u, s));
}

void en_accent_syllables(tfe_env* env, const en_accent_model* model, utterance* u) {
  const int end = u->syllable_count;
  // Old accents are cleared here, so a single word or a missing model does not keep stale ones.
  if (u->word_count <= 1 || model == nullptr || model->bytes == nullptr) {
    for (int s = first_real; s < end; ++s) u->syllables[s].accent = 0;
    return;
  }
  for (int s = first_real; s < end && env->status != 0; ++s) {
    std::uint8_t f[en_accent_features];
    en_accent_features_of(u, s, f);
    utt_syllable& syl = u->syllables[s];
    int non_zero = 0;
    for (int t = 0; t < en_accent_trees; ++t) {
      const int v = en_tree_walk(env, &model->trees[t], f, nullptr);
      if (env->status == 0) return;
      syl.accent = static_cast<std::uint8_t>(v);
      // Seven non-zero answers among the 30 trees settle the accent as 1, and the remaining trees
      // are not walked.
      if (v != 0 && ++non_zero == 7) {
        syl.accent = 1;
        break;
      }
    }
    if (syl.accent != 0 && (syl.stress == stress_secondary || syl.stress == stress_none)) syl.accent = 0;
  }
}

// Letters are added as signed chars, so the result does not depend on the platform's plain char,
// and unsigned arithmetic wraps in a defined way. The text "a" sums to 97, and 97 x 12345 =
// 1197465 gives 65.
int en_text_hash(const utterance* u) {
  std::uint32_t sum = 0;
  for (int w = 0; w < u->word_count; ++w)
    for (int i = 0; i < u->words[w].letters && u->words[w].text != nullptr; ++i)
      sum += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(u->words[w].text[i])));
  return static_cast<int>((sum * 12345u) % 100u);
}

void en_boundary_tones(utterance* u, const token_window* window) {
  const int end = u->syllable_count;
  if (end <= first_real) return;
  // For such a question at most the last syllable's tone is set; the other tones keep their
  // values.
  if (window != nullptr && window_first_is_yes_no_question(window)) {
    if (window_first_is_sentence_end(window) != 0) u->syllables[end - 1].tone = 0;
    return;
  }
  int c = 0;
  // This count picks the table row and equals the length of its patterns, so next cannot run past
  // the string.
  for (int s = first_real; s < end; ++s) c += u->syllables[s].level > 3;
  struct range {
    int last;
    const char* pattern;
  };
  // The numbers are cumulative upper limits for the hash: with two phrase-finals, 0 to 77 gives 00
  // and 78 to 81 gives 01. Each row reaches 99, the largest hash, and null patterns fill the
  // shorter rows.
  static const range rows[4][11] = {
      {{89, "0"}, {99, "1"}},
      {{77, "00"}, {81, "01"}, {97, "10"}, {99, "11"}},
      {{70, "000"}, {72, "001"}, {79, "010"}, {80, "011"}, {91, "100"}, {92, "101"}, {98, "110"}, {99, "111"}},
      {{59, "0000"}, {64, "0010"}, {68, "0100"}, {71, "0110"}, {72, "0111"}, {81, "1000"}, {83, "1010"}, {84, "1011"},
       {89, "1100"}, {98, "1110"}, {99, "1111"}}};
  const char* pattern = nullptr;
  if (c >= 1 && c <= 4) {
    const int h = en_text_hash(u);
    for (const range& r : rows[c - 1])
      if (r.pattern != nullptr && h <= r.last) {
        pattern = r.pattern;
        break;
      }
  }
  int next = 0;
  for (int s = first_real; s < end; ++s) {
    utt_syllable& syl = u->syllables[s];
    // A syllable that is not phrase-final gets 255 and uses up no pattern digit. Digits are stored
    // inverted: 01 gives the first phrase-final tone 1 and the second tone 0.
    if (syl.level <= 3) syl.tone = 255;
    else if (pattern == nullptr) syl.tone = 1;  // more than four phrase-finals
    else syl.tone = pattern[next++] == '1' ? 0 : 1;
  }
}

void en_place_accents(tfe_env* env, const en_accent_model* model, utterance* u, const token_window* window) {
  if (env->status == 0) return;
  en_accent_syllables(env, model, u);
  if (env->status == 0) return;
  en_boundary_tones(u, window);
}
