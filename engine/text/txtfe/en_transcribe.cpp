/*
 * Walks GBK or ASCII text from `w->resume` and turns one sentence of it into phones, syllables and
 * words, all appended to the arrays of one `fe_en_work`. Each run of letters is looked up in the
 * lexicon, read by letter-to-sound rules, spelled, or split into pieces by a cheapest-path search.
 * `tr_start` must come before the first word and `tr_finish` closes the sentence. When there is no
 * room for a word, the sentence is closed before it and `w->resume` is left there, so that the
 * next call goes on from that point. `context->status` of 0 means stop and is tested after the
 * calls that can set it.
 */
#include "engine/text/txtfe/en_transcribe.h"

#include "engine/text/txtfe/syllables.h"

namespace txtfe {

namespace {

// A word may take the counts no further than these.
constexpr std::uint32_t tr_phone_limit = 783;
// `tr_finish` adds up to two phones and three syllables after the last word without testing these
// limits.
constexpr std::uint32_t tr_syllable_limit = 254;
constexpr int tr_max_run = 15;  // letters of one rule word of a run (two such join: at most 30)

bool tr_letter(std::uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
std::uint8_t tr_lower(std::uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<std::uint8_t>(c + 32) : c; }

// Letter names: the phones of each letter's syllable (w has two).
const std::uint8_t tr_names[26][4] = {
    {37},         {18, 44}, {1, 44},  {19, 44}, {44},     {36, 5},  {16, 44}, {37, 2},  {31},
    {16, 37},     {8, 37},  {36, 23}, {36, 21}, {36, 22}, {40},     {6, 44},  {8, 25, 47},
    {28},         {36, 1},  {7, 44},  {25, 47}, {17, 44}, {19, 29, 18}, {36, 8, 1}, {26, 31},
    {15, 44}};
const std::uint8_t tr_w_second[3] = {23, 25, 47};

// Names shorter than four phones are padded with 0, which ends the count: q (8, 25, 47) gives 3.
int tr_name_length(int letter) {
  int n = 0;
  while (n < 4 && tr_names[letter][n] != 0) ++n;
  return n;
}

// A syllable without text, its first field 0xFF where spelled syllables hold 10 or 0. With the
// array full it is dropped silently, as `tr_phone` does with a phone.
void tr_pseudo(fe_en_work* w, std::uint8_t boundary, std::uint16_t first) {
  if (w->syllable_count >= fe_en_max_syllables) return;
  w->syllables[w->syllable_count++] = fe_en_syll{0xFF, boundary, first, nullptr};
}

void tr_phone(fe_en_work* w, std::uint8_t phone) {
  if (w->phone_count < fe_en_max_phones) w->phones[w->phone_count++] = phone;
}

// Step 2: the sentence's start.
void tr_start(fe_en_work* w) {
  // Afterwards there are 2 phones, 3 syllables and no word, so the first word's `first_syllable`
  // is 3. The third pseudo syllable points at the start phone, index 1.
  w->phone_count = 0;
  w->syllable_count = 0;
  w->word_count = 0;
  tr_phone(w, 0);
  tr_phone(w, fe_phone_start);
  tr_pseudo(w, 0, 0);
  tr_pseudo(w, 0, 0);
  tr_pseudo(w, 10, 1);
}

fe_en_syll* tr_last_syllable(fe_en_work* w) { return w->syllable_count > 0 ? &w->syllables[w->syllable_count - 1] : nullptr; }

// Fewer than 3 letters the same in a row, consonant runs and alphabet runs decide spelling.
bool tr_marked(const std::uint8_t* text, int n) {
  static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz";
  // Needs n of at most 32; `fe_spell_decision` keeps to this by settling 27 letters and more
  // before the call.
  std::uint8_t l[32];
  for (int i = 0; i < n; ++i) l[i] = tr_lower(text[i]);
  int consonants = 0;
  for (int i = 0; i < n; ++i) {
    if (i >= 2 && l[i] == l[i - 1] && l[i] == l[i - 2]) return true;
    const bool vowel = l[i] == 'a' || l[i] == 'e' || l[i] == 'i' || l[i] == 'o' || l[i] == 'u' || l[i] == 'y';
    consonants = vowel ? 0 : consonants + 1;
    // The shorter the word, the shorter the consonant run that marks it: 4 up to five letters, 6
    // for six or seven, 7 beyond. "html" is marked at its fourth letter, "strength" is not, its
    // longest run being 4. y counts as a vowel.
    if ((consonants >= 4 && n <= 5) || (consonants >= 6 && n <= 7) || consonants >= 7) return true;
  }
  // Looks for the whole word as a stretch of the alphabet; "xyz" matches at start 23, the last
  // start that three letters allow.
  for (int start = 0; start + n <= 26; ++start) {
    bool same = true;
    for (int i = 0; same && i < n; ++i) same = static_cast<std::uint8_t>(alphabet[start + i]) == l[i];
    if (same) return true;
  }
  return false;
}

}  // namespace

// True when the word is to be read letter by letter. Six to 26 letters go by the marks alone; two
// to five are also spelled when they lack a vowel or a lower-case letter, so "USA" is spelled and
// "nasa" is not.
bool fe_spell_decision(const std::uint8_t* text, int n) {
  if (n >= 27) return true;
  const bool marked = tr_marked(text, n);
  if (n > 5) return marked;
  // Has to come before the test of `marked`: a single letter is itself a stretch of the alphabet,
  // so "a" would be spelled too.
  if (n == 1) return !(text[0] == 'a' || text[0] == 'A');
  if (marked) return true;
  bool vowel = false;
  bool lower = false;
  for (int i = 0; i < n; ++i) {
    const std::uint8_t c = tr_lower(text[i]);
    vowel = vowel || c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y';
    lower = lower || (text[i] >= 'a' && text[i] <= 'z');
  }
  return !(vowel && lower);
}

namespace {

// Adds the syllables of a word's phones (split with their stress bytes, or predicted by the stress
// tree without them) and its record; false when the counts would pass their limits.
bool tr_add_word(fe_en_work* w, fe_context* context, const fe_en_res* res, const std::uint8_t* phones,
                 const std::uint8_t* stress, std::uint32_t n, const fe_en_word& record) {
  // Tested before anything is written, since `s` below has one entry for each of at most
  // `fe_syllable_max_phones` phones.
  if (w->word_count >= fe_en_max_words || w->phone_count + n > tr_phone_limit || n > fe_syllable_max_phones)
    return false;
  fe_en_syll s[fe_syllable_max_phones];
  const std::uint32_t count = fe_syllabify(s, phones, n, stress);
  if (w->syllable_count + count > tr_syllable_limit) return false;
  if (stress == nullptr && res->lts != nullptr) fe_en_stress(res->lts, s, n, phones, context, count);
  // Nothing has been appended yet, so each false return leaves the counts as they were. Callers
  // read `context->status` to tell a stop from a lack of room.
  if (context->status == 0) return false;
  fe_en_word word = record;
  word.first_syllable = static_cast<std::uint16_t>(w->syllable_count);
  word.syllables = static_cast<std::uint8_t>(count);
  for (std::uint32_t k = 0; k < count; ++k) {
    // Syllable starts count from the word's first phone and are moved to sentence positions, which
    // must happen before the phones are appended and raise `phone_count`. With 2 phones present, a
    // syllable at 3 moves to 5.
    s[k].first_phone = static_cast<std::uint16_t>(s[k].first_phone + w->phone_count);
    s[k].text = record.text;
    w->syllables[w->syllable_count++] = s[k];
  }
  for (std::uint32_t i = 0; i < n; ++i) w->phones[w->phone_count++] = phones[i];
  w->words[w->word_count++] = word;
  return true;
}

// The comma pause: the last syllable's boundary 8, a pause syllable and phone, two empty words.
void tr_pause(fe_en_work* w) {
  if (w->word_count + 2 > fe_en_max_words || w->syllable_count >= fe_en_max_syllables ||
      w->phone_count >= fe_en_max_phones)
    return;
  // Must precede `tr_pseudo`, after which the pause itself would be the last syllable.
  if (fe_en_syll* last = tr_last_syllable(w)) last->boundary = 8;
  tr_pseudo(w, 8, static_cast<std::uint16_t>(w->phone_count));
  tr_phone(w, fe_phone_pause);
  // The pause syllable is counted with the word before it; `tr_finish` takes it off again if the
  // sentence ends here.
  if (w->word_count > 0) ++w->words[w->word_count - 1].syllables;
  for (int k = 0; k < 2; ++k) w->words[w->word_count++] = fe_en_word{nullptr, 0, 0, 0, 0, 0, 0, 0};
}

// Step 4: the sentence's end.
int tr_finish(fe_en_work* w) {
  // 0 tells the caller that there is no sentence; -1 at the end that one is complete.
  if (w->word_count == 0) return 0;
  // A pause with nothing after it is undone, the reverse of `tr_pause`: two empty words, one
  // syllable, one phone. Three words are the least, a real one and the two empty ones. The
  // boundary 8 it left is then replaced by 10.
  if (w->phone_count > 0 && w->phones[w->phone_count - 1] == fe_phone_pause && w->word_count >= 3) {
    w->word_count -= 2;
    if (w->words[w->word_count - 1].syllables > 0) --w->words[w->word_count - 1].syllables;
    --w->phone_count;
    --w->syllable_count;
  }
  if (fe_en_syll* last = tr_last_syllable(w)) last->boundary = 10;
  // Taken before the closing phones are added, so the pseudo syllables point at them: with 12
  // phones, the end phone lands at 12 and the final 0 at 13.
  const std::uint16_t pc = static_cast<std::uint16_t>(w->phone_count);
  tr_pseudo(w, 0, pc);
  tr_pseudo(w, 0, static_cast<std::uint16_t>(pc + 1));
  tr_pseudo(w, 0, 0);
  tr_phone(w, fe_phone_end);
  tr_phone(w, 0);
  // The article: a lone "a", a last "a" and an "a" before a one-letter word are the letter's name.
  for (std::uint32_t i = 0; i < w->word_count; ++i) {
    fe_en_word& a = w->words[i];
    if (a.text == nullptr || a.letters != 1 || (a.text[0] != 'a' && a.text[0] != 'A')) continue;
    std::uint32_t next = i + 1;
    while (next < w->word_count && w->words[next].text == nullptr) ++next;
    // The empty words of a pause have been skipped, so "a" is compared with the next real word
    // even across a comma.
    if (next < w->word_count && w->words[next].letters != 1) continue;
    a.letter_names = 1;
    const std::uint16_t at = w->syllables[a.first_syllable].first_phone;
    // One phone is replaced in place by the name of "a" from `tr_names`, so no later position
    // shifts.
    if (at < w->phone_count) w->phones[at] = 37;
  }
  return -1;
}

// Hands out the next bytes of the arena, uncleared, or null when they do not fit. There is no
// release; `fe_en_transcribe` takes everything back by resetting `arena_top`.
std::uint8_t* tr_arena(fe_en_work* w, std::uint32_t bytes) {
  if (w->arena_top + bytes > fe_en_arena_bytes) return nullptr;
  std::uint8_t* p = w->arena + w->arena_top;
  w->arena_top += bytes;
  return p;
}

}  // namespace

bool fe_en_full(const fe_en_work* w) {
  return w->word_count >= 96 || w->phone_count >= 768 || w->syllable_count > 288;
}

// Returns the phone count of the first syllable and puts that of a second one in `second`. `out`
// needs 6 bytes: w writes 19, 29, 18 and then 23, 25, 47. Anything but a letter gives 0.
int fe_en_letter_phones(std::uint8_t letter, std::uint8_t* out, int* second) {
  *second = 0;
  const std::uint8_t c = tr_lower(letter);
  if (c < 'a' || c > 'z') return 0;
  const int l = c - 'a';
  const int n = tr_name_length(l);
  for (int i = 0; i < n; ++i) out[i] = tr_names[l][i];
  if (c == 'w') {
    for (int i = 0; i < 3; ++i) out[n + i] = tr_w_second[i];
    *second = 3;
  }
  return n;
}

// 0: not spelled, the caller reads the word otherwise; 1: added as one word; 2: no room, counts
// unchanged. `spell_mode` 2 forbids spelling, 1 forces it, and other values leave it to
// `fe_spell_decision`.
int fe_en_spell(fe_en_work* w, const std::uint8_t* text, int letters) {
  if (w->spell_mode == 2) return 0;
  if (w->spell_mode != 1 && !fe_spell_decision(text, letters)) return 0;
  if (w->word_count + 1 >= fe_en_max_words) return 2;
  const std::uint32_t phones_before = w->phone_count;
  const std::uint32_t syllables_before = w->syllable_count;
  fe_en_word word{text, static_cast<std::uint8_t>(letters), 3, 1, 0, 1, static_cast<std::uint16_t>(w->syllable_count), 0};
  for (int i = 0; i < letters; ++i) {
    std::uint8_t p[6];
    int second = 0;
    const int first = fe_en_letter_phones(text[i], p, &second);
    if (first == 0) continue;
    if (w->phone_count + first + second > tr_phone_limit ||
        w->syllable_count + (second != 0 ? 2 : 1) > tr_syllable_limit) {
      // Takes back the letters already added; the word record is written last and needs no
      // undoing.
      w->phone_count = phones_before;
      w->syllable_count = syllables_before;
      return 2;
    }
    // Each letter's first syllable gets 10, the second one of w gets 0. All of them carry the
    // start of the word as text, not their own letter.
    w->syllables[w->syllable_count++] = fe_en_syll{10, 1, static_cast<std::uint16_t>(w->phone_count), text};
    for (int k = 0; k < first; ++k) w->phones[w->phone_count++] = p[k];
    if (second != 0) {
      w->syllables[w->syllable_count++] = fe_en_syll{0, 1, static_cast<std::uint16_t>(w->phone_count), text};
      for (int k = 0; k < second; ++k) w->phones[w->phone_count++] = p[first + k];
    }
  }
  word.syllables = static_cast<std::uint8_t>(w->syllable_count - syllables_before);
  if (word.syllables == 0) return 0;
  // Boundary 1 joins the letters; the last syllable gets 2 to close the word.
  w->syllables[w->syllable_count - 1].boundary = 2;
  w->words[w->word_count++] = word;
  return 1;
}

// False means no room, and the caller then ends the sentence. True also covers a stop and a word
// that gave no phones.
bool fe_en_rule_word(fe_en_work* w, fe_context* context, const fe_en_res* res, const std::uint8_t* text,
                     int letters) {
  const int spelled = fe_en_spell(w, text, letters);
  if (spelled == 1) return true;
  if (spelled == 2) return false;
  // A run cut short joins the rule word of its first part.
  if (w->word_count > 0 && letters < 16) {
    // A run of 20 letters arrives as 15 and 5: the record of the 15 is taken back and all 20 are
    // read at once. The length test stops a third join, so 35 letters become words of 30 and 5.
    // Spelling has been decided before this, on the later part alone.
    const fe_en_word& previous = w->words[w->word_count - 1];
    if (previous.cls == 1 && previous.letters < 16 && (previous.ref & fe_en_cut_run) != 0 &&
        previous.text + previous.letters == text) {
      const std::uint32_t first_phone = w->syllables[previous.first_syllable].first_phone;
      w->syllable_count = previous.first_syllable;
      w->phone_count = first_phone;
      --w->word_count;
      text = previous.text;
      letters += previous.letters;
    }
  }
  // Reckons with six phones a letter before the rules run: 15 letters need 90, so they are refused
  // once more than 693 phones are present.
  if (w->phone_count + 6u * static_cast<std::uint32_t>(letters) > tr_phone_limit) return false;
  std::uint8_t phones[2 * fe_lts_max_letters];
  const std::uint32_t n = res->lts != nullptr ? fe_lts(context, res->lts, phones, text, static_cast<std::uint32_t>(letters)) : 0;
  if (context->status == 0) return true;
  if (n == 0) return true;  // no letter gave a phone: nothing to add
  if (n / 2 + w->syllable_count > tr_syllable_limit) return false;
  fe_en_word record{text, static_cast<std::uint8_t>(letters), 1, 1, 0, 0, 0,
                    tr_letter(text[letters]) ? fe_en_cut_run : 0u};
  // A stop is not reported as a lack of room; the caller tests the status itself.
  return tr_add_word(w, context, res, phones, nullptr, n, record) || context->status == 0;
}

// Joins the phones of prefix, stem and suffix, with a stress byte for each: 10 primary, 9
// secondary, 1 for the first vowel of a stem without primary stress, 0 for the rest. Phones beyond
// `fe_syllable_max_phones` are dropped. Returns 0 on a stop.
int fe_en_lex_phones(const fe_en_piece* piece, fe_context* context, const fe_en_res* res, const std::uint8_t* text,
                     std::uint8_t* phones, std::uint8_t* stress, fe_pron* entry) {
  const std::uint8_t* stem = text + piece->prefix_length;
  fe_pron& pron = *entry;
  pron = fe_pron{};
  fe_lex_entry(res->lexicon, context, piece->ref, &pron, stem, piece->stem_length, res->lts);
  if (context->status == 0) return 0;
  std::uint8_t pre[8];
  std::uint8_t suf[8];
  const int np = piece->prefix != 0 ? fe_prefix_phones(piece->prefix, &pron, pre) : 0;
  const int ns = piece->suffix != 0 ? fe_suffix_phones(stem, piece->stem_length, piece->suffix, &pron, suf) : 0;
  constexpr int max_phones = static_cast<int>(fe_syllable_max_phones);
  int n = 0;
  // The prefix: its first vowel secondary when the stem's primary is not on its first vowel and
  // the stem has no secondary stress.
  const bool prefix_stress = pron.primary != 0 && pron.secondary == 255;
  bool first_vowel = true;
  for (int i = 0; i < np && n < max_phones; ++i) {
    phones[n] = pre[i];
    stress[n] = 0;
    if (fe_is_vowel(pre[i]) && first_vowel) {
      if (prefix_stress) stress[n] = 9;
      first_vowel = false;
    }
    ++n;
  }
  // Counts the stem's vowels alone, from 0, because `pron` numbers its stresses that way. With
  // primary 1 and no secondary, the stem's vowels get 0 and 10, and the prefix's first vowel 9.
  int vowel = 0;
  for (int i = 0; i < pron.count && n < max_phones; ++i) {
    phones[n] = pron.phones[i];
    stress[n] = 0;
    if (fe_is_vowel(pron.phones[i])) {
      if (vowel == pron.primary || vowel == pron.second_primary) stress[n] = 10;
      else if (vowel == pron.secondary) stress[n] = 9;
      else if (vowel == 0 && pron.primary == 255) stress[n] = 1;
      ++vowel;
    }
    ++n;
  }
  for (int i = 0; i < ns && n < max_phones; ++i) {
    phones[n] = suf[i];
    stress[n] = 0;
    ++n;
  }
  return n;
}

// An entry that yields no phones falls back to the rules over the whole piece, affixes included.
bool fe_en_lex_word(const fe_en_piece* piece, fe_context* context, const fe_en_res* res, const std::uint8_t* text,
                    fe_en_work* w) {
  std::uint8_t phones[fe_syllable_max_phones];
  std::uint8_t stress[fe_syllable_max_phones];
  fe_pron pron{};
  const std::uint32_t n = static_cast<std::uint32_t>(fe_en_lex_phones(piece, context, res, text, phones, stress, &pron));
  if (context->status == 0) return true;
  if (n == 0) return fe_en_rule_word(w, context, res, text, piece->length);
  fe_en_word record{text, piece->length, pron.cls, pron.weight, 0, 0, 0, piece->ref};
  return tr_add_word(w, context, res, phones, stress, n, record);
}

// Moves `end` back to a position that no piece seen so far crosses, looking at 16 positions at
// most. With pieces 16-20 and 15-18 and an end of 20, `earliest` falls to 16, then 15, and the cut
// is at 15.
void fe_en_cut(const fe_en_piece* lattice, int* end) {
  const int e = *end;
  int earliest = e - 1;
  int best = -1;
  for (int i = e; i > e - 16 && i > 0; --i) {
    if (i <= earliest) {
      *end = i;
      return;
    }
    if (lattice[i].length != 0 && i - lattice[i].length < earliest) earliest = i - lattice[i].length;
    if (lattice[i].cost != 0 && (best < 0 || lattice[i].cost < lattice[best].cost)) best = i;
  }
  // Without such a position the cheapest one reached is taken; on equal cost the later one wins.
  if (best > 0) *end = best;
}

int fe_en_transcribe(fe_en_work* w, fe_context* context, const fe_en_res* res) {
  w->arena_top = w->arena_base;
  // Slots are end positions, 0 up to and including `fe_en_lattice_size`, hence the extra one. A
  // cost of 0 marks a position not reached yet, so the lattice has to start zeroed.
  auto* lattice = reinterpret_cast<fe_en_piece*>(tr_arena(w, sizeof(fe_en_piece) * (fe_en_lattice_size + 1)));
  if (lattice == nullptr || w->resume == nullptr) return 0;
  fe_memzero(sizeof(fe_en_piece) * (fe_en_lattice_size + 1), lattice);
  tr_start(w);
  const std::uint8_t* p = w->resume;
  for (;;) {
    if (context->status == 0) return 0;
    int length = 1;
    const int kind = fe_en_char_kind(p, &length);
    if (kind == 0) {
      // `resume` stays on the end of the text, so a further call finds no word and returns 0.
      w->resume = p;
      return tr_finish(w);
    }
    if (w->word_count >= 95) {
      w->resume = p;
      return tr_finish(w);
    }
    if (kind == 1) {
      // Each letter becomes a word of its own here. After 16 letters the outer loop turns once
      // more, which repeats the test for 95 words.
      if (w->spell_mode == 1) {
        int spelled = 0;
        while (spelled < 16 && tr_letter(p[spelled])) {
          if (fe_en_spell(w, p + spelled, 1) != 1) {
            w->resume = p + spelled;
            return tr_finish(w);
          }
          ++spelled;
        }
        p += spelled;
        continue;
      }
      fe_en_piece found[fe_en_max_pieces];
      const int candidates = fe_en_lookup(context, res->lexicon, p, found);
      if (context->status == 0) return 0;
      if (candidates == 0) {
        // Takes 15 letters at most; the rest of a longer run comes round in the next turn, where
        // `fe_en_rule_word` can join it to this part.
        int letters = 0;
        while (letters < tr_max_run && tr_letter(p[letters])) ++letters;
        if (!fe_en_rule_word(w, context, res, p, letters)) {
          w->resume = p;
          return tr_finish(w);
        }
        if (context->status == 0) return 0;
        // An unknown word's possessive: s after a consonant, z after a vowel.
        if (p[letters] == '\'' && (p[letters + 1] == 's' || p[letters + 1] == 'S') && !tr_letter(p[letters + 2]) &&
            w->word_count > 0 && w->phone_count < tr_phone_limit && w->syllable_count > 0) {
          fe_en_word& word = w->words[w->word_count - 1];
          // The record grows by the two characters of 's, while the added phone joins the last
          // syllable and the syllable count stays.
          word.letters = static_cast<std::uint8_t>(word.letters + 2);
          const std::uint8_t last = w->phone_count > 0 ? w->phones[w->phone_count - 1] : 0;
          w->phones[w->phone_count++] = fe_is_vowel(last) ? 15 : 1;
          p += letters + 2;
        } else {
          p += letters;
        }
        continue;
      }
      // The first candidate ends where the letters end, so it is the whole word and needs no
      // search.
      if (!tr_letter(p[found[0].length])) {
        if (!fe_en_lex_word(&found[0], context, res, p, w)) {
          w->resume = p;
          return tr_finish(w);
        }
        if (context->status == 0) return 0;
        p += found[0].length;
        if (fe_en_full(w)) {
          w->resume = p;
          return tr_finish(w);
        }
        continue;
      }
      // A compound: the cheapest path through the lattice of lexicon pieces.
      int run = 0;
      while (run < 24 && tr_letter(p[run])) ++run;
      // `lattice[e]` keeps the cheapest piece ending at e, with the cost of the whole path up to
      // there. The start costs 1 because 0 would mean not reached.
      lattice[0].cost = 1;
      int far = 0;
      int k = 0;
      const fe_en_piece* at_k = found;
      int count_k = candidates;
      fe_en_piece more[fe_en_max_pieces];
      bool cut = false;
      for (;;) {
        // The 64 charged for each step favours few pieces: two pieces of cost 10 come to
        // 1+64+10+64+10 = 149, a single one of cost 60 to 125.
        const int c = lattice[k].cost + (lattice[k].length < run ? 64 : 0);
        for (int i = 0; i < count_k && !cut; ++i) {
          const int e = k + at_k[i].length;
          if (e > fe_en_lattice_size) continue;
          if (e > far) {
            far = e;
            if (far >= fe_en_lattice_size) {
              fe_en_cut(lattice, &far);
              cut = true;
              break;
            }
          }
          const int cost = c + at_k[i].cost;
          if (lattice[e].cost == 0 || cost < lattice[e].cost) {
            // The copy brings the piece's own cost with it, so the path's cost has to be written
            // after it.
            lattice[e] = at_k[i];
            lattice[e].cost = static_cast<std::uint16_t>(cost > 0xFFFF ? 0xFFFF : cost);
          }
        }
        if (cut) break;
        int kind_length = 0;
        // A letter is kind 1, odd, and keeps the search going; the end of the text (0) or
        // punctuation (4) stops it once a lexicon piece reaches that far.
        if (fe_en_char_kind(p + far, &kind_length) % 2 == 0 && lattice[far].ref != 0) break;
        int next = -1;
        // Goes on from the next reached position at which the lexicon has a piece. `far` itself is
        // not tried; letters after it are left to the next turn of the outer loop.
        for (int j = k + 1; j < far && next < 0; ++j) {
          if (lattice[j].cost == 0) continue;
          count_k = fe_en_lookup(context, res->lexicon, p + j, more);
          if (context->status == 0) return 0;
          if (count_k > 0) next = j;
        }
        if (next < 0) break;
        k = next;
        at_k = more;
      }
      // Only the ends of the best path's pieces keep their lengths.
      for (int i = far; i > 0;) {
        const int start = i - lattice[i].length;
        if (lattice[i].length == 0 || start < 0) break;
        // Clears the ends that are not on the best path. With pieces 0-5, 0-8 and 5-12, the way
        // back from 12 clears 8, and the forward walk then finds 5 and 12.
        for (int j = start + 1; j < i; ++j) lattice[j].length = 0;
        i = start;
      }
      int current = 0;
      bool stopped = false;
      while (current < far && !stopped) {
        int v = current + 1;
        while (v <= far && lattice[v].length != v - current) ++v;
        if (v > far) break;
        const fe_en_piece piece = lattice[v];
        bool ok = true;
        if (piece.ref != 0) {
          ok = fe_en_lex_word(&piece, context, res, p + current, w);
        } else {
          ok = fe_en_rule_word(w, context, res, p + current, v - current);
        }
        if (context->status == 0) return 0;
        // No room: the pieces already added stay, and `resume` is set to the start of this one.
        if (!ok) {
          stopped = true;
          break;
        }
        current = v;
      }
      if (current != far) {
        if (current == 0 && !stopped) {
          // The path does not start at the run's start: the run by rule, so the walk moves on.
          int letters = 0;
          while (letters < tr_max_run && tr_letter(p[letters])) ++letters;
          if (!fe_en_rule_word(w, context, res, p, letters)) {
            w->resume = p;
            return tr_finish(w);
          }
          p += letters;
          continue;
        }
        w->resume = p + current;
        return tr_finish(w);
      }
      // Costs left over would pass for reached positions in the next compound.
      fe_memzero(sizeof(fe_en_piece) * (fe_en_lattice_size + 1), lattice);
      p += far;
      continue;
    }
    if (kind == 4) {
      const std::uint8_t* after = p + length;
      w->resume = after;
      // Punctuation before the first word makes no sentence: it is skipped and the start is
      // written afresh, which also drops a boundary that * or # may have set.
      if (w->word_count == 0) {
        int l2 = 0;
        if (fe_en_char_kind(after, &l2) == 0) return 0;
        p = after;
        tr_start(w);
        continue;
      }
      // A3 AC is the full-width comma in GBK. Other marks end the sentence, with `resume` already
      // behind them.
      const bool comma = p[0] == ',' || (p[0] == 0xA3 && p[1] == 0xAC);
      if (!comma) return tr_finish(w);
      tr_pause(w);
      p = after;
      continue;
    }
    if (kind == 5) {
      if (p[0] == '*' || p[0] == '#') {
        // The marks are not spoken: * sets the boundary before them to 2, # to 4.
        if (fe_en_syll* last = tr_last_syllable(w)) last->boundary = p[0] == '*' ? 2 : 4;
      } else if (p[0] == '[' && res->tag_reader != nullptr) {
        const int used = res->tag_reader(w, p);
        // At least the bracket is passed, so the walk moves on even when the reader takes nothing.
        p += used > 0 ? used : 1;
        continue;
      }
      p += length;
      continue;
    }
    p += length;  // blanks, line ends
  }
}

}  // namespace txtfe
