/*
 * Gathers English words, pronunciation annotations and a few signs in a text buffer and turns them
 * into syllables and phone codes of the instance's unit. The factory follows the parameters and
 * answers the dispatcher's queries; the processor it makes collects items in fe_en_item. When the
 * buffer fills, a phrase starts or a flush comes, en_convert passes the text to fe_en_sentence,
 * which transcribes it sentence by sentence, applies the phone rules and writes the result. The
 * work record lies in the dispatcher's shared buffer, so a processor has to be attached before it
 * can take items.
 */
#include "engine/text/txtfe/en_processor.h"

#include "engine/framework/log.h"
#include "engine/text/txtfe/instance.h"
#include "engine/text/txtfe/names.h"
#include "engine/text/txtfe/phones.h"

namespace txtfe {

namespace {

// Unit limits.
constexpr int en_max_output = 512;
// Bounds the phones of a whole annotation, its syllables taken together; further ones are dropped.
constexpr int en_annotation_phones = 16;

std::intptr_t en_factory_on_param(fe_context*, void* user, const char* name, std::intptr_t value) {
  auto* f = static_cast<fe_en_factory*>(user);
  if (name == fe_name_prosody) {
    f->prosody = value != 0 ? 1 : 0;
  } else if (name == fe_name_inner_language) {
    // The pointer is kept, so the descriptor has to stay valid until the next notification.
    f->language = reinterpret_cast<const std::uint8_t*>(value);
  } else if (name == fe_name_word_mode) {
    // Modes other than 1 and 2 fall back to 0.
    f->spell_mode = value == 1 || value == 2 ? static_cast<std::uint8_t>(value) : 0;
  } else if (name == fe_name_text_range) {
    f->text_range = value;
  }
  return 0;
}

void en_factory_release(fe_context* context, fe_factory* self) {
  auto* f = reinterpret_cast<fe_en_factory*>(self);
  fe_unlisten(f->listeners, context->heap);
  fe_free_high(sizeof(fe_en_factory), context->heap);
}

std::uint8_t en_factory_query(fe_context*, fe_factory* self, std::uint8_t query_kind, std::intptr_t extra) {
  const auto* f = reinterpret_cast<const fe_en_factory*>(self);
  // Needs both the lexicon section and a language descriptor whose third byte is 1; before the
  // first notification the descriptor is null and the answer is 0.
  if (query_kind == 13 && f->lexicon_present != 0 && f->language != nullptr && f->language[2] == 1) return 3;
  // The upper part of the range value decides: 1114112 (17 * 65536) to 1179647 is served, whatever
  // the language.
  if (query_kind == 11 && extra / 65536 == 17) return 3;
  return 0;
}

// Takes down in the reverse order of en_factory_make, as the heap is given sizes and no addresses.
void en_release(fe_context* context, fe_processor* self) {
  auto* p = reinterpret_cast<fe_en_processor*>(self);
  fe_lts_free(context, &p->lts);
  if (p->lexicon.main != nullptr) fe_lex_close(context, &p->lexicon);
  fe_free_high(sizeof(fe_en_processor), context->heap);
}

// The work record is laid over the dispatcher's buffer, so its contents last until another
// processor uses that buffer. If it does not fit, work stays null and fe_en_item declines whatever
// comes.
void en_attach(fe_context*, fe_processor* self, std::uint8_t* buffer, std::uint32_t size) {
  auto* p = reinterpret_cast<fe_en_processor*>(self);
  p->work = nullptr;
  if (buffer != nullptr && size >= sizeof(fe_en_work)) {
    p->work = reinterpret_cast<fe_en_work*>(buffer);
    fe_memzero(sizeof(fe_en_work), p->work);
  } else if (buffer != nullptr) {
    log_error("txtfe::fe_en_processor a buffer of %u bytes cannot hold the English work record (%zu).", size,
              sizeof(fe_en_work));
  }
  // Waiting text is discarded here, so text that is still wanted must have been flushed before.
  p->length = 0;
  p->buffer[0] = 0;
}

const fe_processor_ops en_ops = {en_release, en_attach, fe_en_item, fe_en_flush};

fe_processor* en_factory_make(fe_context* context, fe_factory* self) {
  auto* f = reinterpret_cast<fe_en_factory*>(self);
  auto* p = static_cast<fe_en_processor*>(fe_alloc_high(sizeof(fe_en_processor), context->heap));
  if (p == nullptr) return nullptr;
  fe_memzero(sizeof(fe_en_processor), p);
  p->base.ops = &en_ops;
  p->factory = f;
  p->spell_mode = f->spell_mode;
  fe_lex_open(context, &p->lexicon, f->resources);
  if (context->status != 0) fe_lts_load(context, &p->lts, f->resources);
  // The null return makes fe_pick_processor leave the query without a processor and the status
  // word at 0.
  if (context->status == 0) return nullptr;
  return &p->base;
}

const fe_factory_ops en_factory_ops = {en_factory_release, en_factory_query, en_factory_make, nullptr};

bool en_letter(std::uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

void en_append(fe_en_processor* p, const std::uint8_t* text, std::uint32_t n) {
  // Text past the limit is cut off. With length at fe_en_buffer_bytes the terminator goes to the
  // next index, so the array needs one byte more than that.
  if (p->length + n > fe_en_buffer_bytes) n = fe_en_buffer_bytes - p->length;
  fe_memcpy(p->buffer + p->length, text, n);
  p->length += n;
  p->buffer[p->length] = 0;
}

// Empties the buffer in any case; without a work record the text is dropped.
void en_convert(fe_context* context, fe_en_processor* p) {
  if (p->length != 0 && p->work != nullptr) fe_en_sentence(context, p);
  p->length = 0;
  p->buffer[0] = 0;
}

// A word item into the buffer: a space, then the text (an annotation as "[=" content "]").
void en_put_word(fe_en_processor* p, std::uint8_t kind, const std::uint8_t* text, std::uint32_t n) {
  static const std::uint8_t space = ' ';
  en_append(p, &space, 1);
  if (kind == fe_item_tag) {
    static const std::uint8_t open[2] = {'[', '='};
    static const std::uint8_t close = ']';
    en_append(p, open, 2);
    // A tag of 16 bytes has 10 of content, bytes 4 to 13.
    const std::uint32_t content = n >= 6 ? n - 6 : 0;  // without the brackets and the equals sign
    en_append(p, text + 4, content);
    en_append(p, &close, 1);
    return;
  }
  en_append(p, text, n);
}

// The renumbering of the phone codes the unit's boundary codes carry.
std::uint16_t en_renumber(std::uint16_t code) {
  static const std::uint8_t table[][2] = {
      {28, 2},  {35, 3},  {29, 4},  {34, 5},  {38, 6},  {30, 7},  {39, 8},  {31, 9},  {18, 10}, {2, 11},
      {19, 12}, {14, 13}, {11, 14}, {50, 15}, {36, 16}, {41, 17}, {37, 18}, {5, 19},  {20, 20}, {9, 21},
      {42, 22}, {43, 23}, {44, 24}, {16, 25}, {8, 26},  {23, 27}, {21, 28}, {22, 29}, {24, 30}, {32, 31},
      {40, 32}, {33, 33}, {6, 34},  {10, 35}, {1, 36},  {3, 37},  {7, 38},  {4, 39},  {12, 40}, {49, 41},
      {45, 42}, {46, 43}, {47, 44}, {17, 45}, {26, 46}, {25, 47}, {15, 48}, {13, 49}};
  // The two numberings overlap, so a result must not go through the table again: 28 becomes 2, and
  // 2 would become 11.
  for (const auto& row : table)
    if (row[0] == code) return row[1];
  return code;  // 201 to 204 and the markers stay
}

// The phones of syllable s: from its first phone to the next syllable's.
void en_syllable_range(const fe_en_work* w, std::uint32_t s, std::uint32_t* from, std::uint32_t* to) {
  *from = w->syllables[s].first_phone;
  *to = s + 1 < w->syllable_count ? w->syllables[s + 1].first_phone : w->phone_count;
  // Offsets that run backwards or past the phones give an empty range, so loops over it do
  // nothing.
  if (*to < *from || *to > w->phone_count) *to = *from;
}

// The phones of a word: its syllables' range.
void en_word_range(const fe_en_work* w, const fe_en_word& word, std::uint32_t* from, std::uint32_t* to) {
  std::uint32_t a = 0, b = 0, c = 0, d = 0;
  en_syllable_range(w, word.first_syllable, &a, &b);
  // The end of the last syllable. A count of 0 is taken as 1 so that the subtraction does not
  // wrap.
  en_syllable_range(w, word.first_syllable + (word.syllables > 0 ? word.syllables - 1u : 0u), &c, &d);
  *from = a;
  *to = d;
}

bool en_vowel(std::uint8_t p) { return p >= 27 && p <= 47; }

// The next phone after i that is not deleted, 0 at the end.
std::uint8_t en_next(const fe_en_work* w, std::uint32_t i) {
  // Runs to the end of the sentence, not of the word, so a rule can see how the next word starts.
  for (std::uint32_t k = i + 1; k < w->phone_count; ++k)
    if (w->phones[k] != fe_phone_deleted) return w->phones[k];
  return 0;
}

}  // namespace

fe_factory* fe_en_factory_create(fe_context* context, fe_stream_set* resources, fe_listener** listeners) {
  auto* f = static_cast<fe_en_factory*>(fe_alloc_high(sizeof(fe_en_factory), context->heap));
  if (f == nullptr) {
    context->status = 0;
    return nullptr;
  }
  fe_memzero(sizeof(fe_en_factory), f);
  f->base.ops = &en_factory_ops;
  f->resources = resources;
  f->listeners = listeners;
  fe_stream* lexicon = fe_find_section(resources, context, &fe_lexicon_id);
  if (context->status == 0) return nullptr;
  // The section is looked up just to learn whether it exists; the stream is released at once.
  f->lexicon_present = lexicon != nullptr ? -1 : 0;
  fe_stream_release(lexicon, context);
  if (!fe_listen(context, listeners, en_factory_on_param, f)) return nullptr;
  return &f->base;
}

int fe_en_item(fe_context* context, fe_processor* self, std::uint8_t kind, const std::uint8_t* text,
               std::uint32_t length) {
  auto* p = reinterpret_cast<fe_en_processor*>(self);
  // Zero tells the dispatcher that the item was not taken, and it goes on to route it by kind.
  if (p->work == nullptr || length == 0 || text == nullptr) return 0;
  // Copied again for each item, so a changed mode also applies to text already waiting in the
  // buffer.
  p->work->spell_mode = p->factory->spell_mode;
  // Done before the item is examined, so waiting text may be converted even when the item is then
  // declined.
  if (p->length >= 254) en_convert(context, p);
  if (context->status == 0) return 0;
  if (kind == fe_item_tag) {
    // Only a pronunciation annotation after words is this processor's.
    if (p->length == 0 || length <= 6 || text[2] != 0xA3 || text[3] != 0xBD) return 0;
  }
  if (kind == fe_item_tag || kind == fe_item_word || kind == fe_item_phrase_word) {
    if (length > fe_en_buffer_bytes) {
      // What waits is converted first, to keep the order. The long item then goes through in full
      // buffers, and its remainder is put in below like a short one.
      en_convert(context, p);
      while (length > fe_en_buffer_bytes && context->status != 0) {
        en_append(p, text, fe_en_buffer_bytes);
        en_convert(context, p);
        text += fe_en_buffer_bytes;
        length -= fe_en_buffer_bytes;
      }
    } else if (kind == fe_item_phrase_word || p->length + length + 2 > fe_en_buffer_bytes) {
      // A phrase word starts with an empty buffer, so a phrase is not converted together with the
      // words before it. The 2 in the test covers the space en_put_word puts in front.
      en_convert(context, p);
    }
    if (context->status == 0) return 0;
    en_put_word(p, kind, text, length);
    if (context->instance != nullptr) ++context->instance->english_words;
    return 1;
  }
  // Four double-byte marks have a single-byte form here: the bytes A3 and AD make 0xA3AD, a
  // hyphen. It is appended without a space, directly after the word before. Other marks are
  // declined and left to the dispatcher's routing.
  if (kind == fe_item_symbol && length == 2) {
    const std::uint16_t code = static_cast<std::uint16_t>(text[0] << 8 | text[1]);
    std::uint8_t sign = 0;
    if (code == 0xA1A1) sign = ' ';
    else if (code == 0xA3A3) sign = '#';
    else if (code == 0xA3AA) sign = '*';
    else if (code == 0xA3AD) sign = '-';
    if (sign == 0) return 0;
    en_append(p, &sign, 1);
    return 1;
  }
  return 0;
}

int fe_en_flush(fe_context* context, fe_processor* self) {
  auto* p = reinterpret_cast<fe_en_processor*>(self);
  en_convert(context, p);
  return 0;
}

// Handed to fe_en_transcribe through fe_en_res. The result is the number of bytes the annotation
// occupies, whether or not it could be applied.
int fe_en_phone_tag(fe_en_work* w, const std::uint8_t* at) {
  std::uint32_t pos = 2;  // past "[="
  auto end_at = [&](std::uint32_t k) { return at[k] == 0 || at[k] == ']'; };
  while (!end_at(pos)) ++pos;
  // A closing bracket is counted in when there is one: "[=ab]" uses 5 bytes, an unclosed "[=ab" at
  // the end of the text uses 4.
  const std::uint32_t used = at[pos] == ']' ? pos + 1 : pos;
  if (w->word_count == 0) return static_cast<int>(used);
  // The annotation gives the current word's syllables: its own are taken back.
  fe_en_word& word = w->words[w->word_count - 1];
  if (word.text == nullptr) return static_cast<int>(used);
  // Syllables and phones are gathered in made and codes first. The sentence is left alone until
  // the annotation has been accepted, so an early return keeps the word's own transcription.
  const std::uint32_t first_syllable = word.first_syllable;
  const std::uint32_t first_phone = w->syllables[first_syllable].first_phone;
  std::uint32_t syllables = first_syllable;
  std::uint32_t phones = first_phone;
  fe_en_syll made[fe_en_max_syllables];
  std::uint8_t codes[en_annotation_phones];
  std::uint32_t made_count = 0;
  std::uint32_t code_count = 0;
  for (std::uint32_t k = 2; k + 1 < used;) {
    // Two double-byte opening parentheses start a syllable. A closing one, the stress digit and
    // another closing one end it, 5 bytes together. In between, runs of letters are phone names
    // and other characters just separate them.
    if (at[k] == 0xA3 && at[k + 1] == 0xA8 && at[k + 2] == 0xA3 && at[k + 3] == 0xA8) {
      k += 4;
      const std::uint32_t syllable_first = code_count;
      std::uint8_t stress = 0;
      while (k < used && at[k] != ']') {
        if (at[k] == 0xA3 && at[k + 1] == 0xA9 && at[k + 2] >= '0' && at[k + 2] <= '2' && at[k + 3] == 0xA3 &&
            at[k + 4] == 0xA9) {
          // The digit: 1 primary, 2 secondary, 0 none (the transcription's 10, 9 and 0).
          stress = at[k + 2] == '1' ? 10 : at[k + 2] == '2' ? 9 : 0;
          k += 5;
          break;
        }
        if (en_letter(at[k])) {
          char name[5] = {0, 0, 0, 0, 0};
          int n = 0;
          while (en_letter(at[k])) {
            // Lower-cased and cut to four letters; the rest of a longer name is passed over.
            if (n < 4) name[n++] = static_cast<char>(at[k] | 0x20);
            ++k;
          }
          const std::uint8_t code = fe_phone_id(name);
          // An unknown name gives no phone; a syllable takes at most 16.
          if (code != 0 && code_count < en_annotation_phones) codes[code_count++] = code;
          continue;
        }
        k += at[k] >= 0x80 ? 2 : 1;
      }
      // The first phone is an index within the annotation for now; the sentence's offset is added
      // when the syllables are moved over.
      if (made_count < fe_en_max_syllables)
        made[made_count++] = fe_en_syll{stress, 1, static_cast<std::uint16_t>(syllable_first), word.text};
      continue;
    }
    // Outside a syllable the text is stepped through two bytes at a time, in double-byte
    // characters.
    k += 2;
  }
  // Without a syllable or a known phone, or with too many for the sentence, the word stays as it
  // was.
  if (made_count == 0 || code_count == 0 || syllables + made_count > 254 || phones + code_count > 783)
    return static_cast<int>(used);
  // The word's own syllables and phones are the last of the sentence: replaced in place.
  w->syllable_count = syllables;
  w->phone_count = phones;
  for (std::uint32_t s = 0; s < made_count; ++s) {
    fe_en_syll syllable = made[s];
    // A syllable starting at phone 3 of the annotation, in a word whose phones start at 40, gets
    // 43.
    syllable.first_phone = static_cast<std::uint16_t>(syllable.first_phone + phones);
    w->syllables[w->syllable_count++] = syllable;
  }
  // Boundary 2 sets the word's last syllable apart from the inner ones.
  w->syllables[w->syllable_count - 1].boundary = 2;
  for (std::uint32_t i = 0; i < code_count; ++i) {
    w->phones[w->phone_count] = codes[i];
    ++w->phone_count;
  }
  word.syllables = static_cast<std::uint8_t>(made_count);
  return static_cast<int>(used);
}

// Changes the phones in place. One that disappears is marked fe_phone_deleted, not removed, so the
// syllables' first_phone and the links made by fe_en_sentence stay right. The order of the passes
// matters: the third tests for codes 12 and 49, which the second can produce.
void fe_en_phone_rules(fe_en_work* w) {
  for (std::uint32_t k = 0; k < w->word_count; ++k) {
    const fe_en_word& word = w->words[k];
    if (word.text == nullptr || word.syllables == 0) continue;
    std::uint32_t from = 0, to = 0;
    en_word_range(w, word, &from, &to);
    std::uint8_t* ph = w->phones;
    // r-coloured vowels, with a linking r before a vowel.
    for (std::uint32_t i = from; i + 1 < to; ++i) {
      if (ph[i + 1] != 10) continue;
      const std::uint8_t v = ph[i] == 36 ? 38 : ph[i] == 42 ? 43 : ph[i] == 45 ? 46 : 0;
      if (v == 0) continue;
      ph[i] = v;
      ph[i + 1] = fe_phone_deleted;
      // The r comes back when a vowel follows, even one in the next word: 36, 10 and a vowel give
      // 38, 10 and the vowel, while before a consonant just 38 is left.
      if (en_vowel(en_next(w, i + 1))) ph[i + 1] = 10;
    }
    // Affricates.
    for (std::uint32_t i = from; i + 1 < to; ++i) {
      // The first pass may have left deleted phones between the two.
      std::uint32_t j = i + 1;
      while (j < to && ph[j] == fe_phone_deleted) ++j;
      if (j >= to) break;
      std::uint8_t joined = 0;
      if (ph[i] == 7 && ph[j] == 10) joined = 12;
      else if (ph[i] == 7 && ph[j] == 1) joined = 49;
      else if (ph[i] == 19 && ph[j] == 10) joined = 11;
      else if (ph[i] == 19 && ph[j] == 15) joined = 50;
      if (joined == 0) continue;
      // The joined code takes the first place: 19 and 15 become 50 and a deleted mark.
      ph[i] = joined;
      ph[j] = fe_phone_deleted;
    }
    // Stops after s in a stressed syllable.
    for (std::uint32_t s = word.first_syllable; s < static_cast<std::uint32_t>(word.first_syllable) + word.syllables; ++s) {
      if (w->syllables[s].stress != 10) continue;
      std::uint32_t a = 0, b = 0;
      en_syllable_range(w, s, &a, &b);
      for (std::uint32_t i = a; i < b; ++i) {
        const std::uint8_t code = ph[i];
        const std::uint8_t target = code == 6 ? 201 : code == 7 ? 202 : code == 8 ? 203 : code == 12 ? 204 : 0;
        if (target == 0 || i == 0) continue;
        // Steps back over deleted phones; the look back may pass the start of the syllable or the
        // word.
        std::uint32_t before = i;
        while (before > 0 && ph[before - 1] == fe_phone_deleted) --before;
        if (before == 0 || (ph[before - 1] != 1 && ph[before - 1] != 49)) continue;
        if (!en_vowel(en_next(w, i))) continue;
        // For example 1, 6 and a vowel become 1, 201 and the vowel.
        ph[i] = target;
      }
    }
  }
}

// Writes a whole sentence or none of it. On a false return the unit is unchanged and a bit in
// flags tells that a limit was hit.
bool fe_en_write_unit(fe_en_work* w, pexa::fe_unit* unit, std::uint16_t* flags, bool english) {
  // What the sentence takes, tested before anything is written.
  std::uint32_t words = 0, syllables = 0, codes = 0, text = 0;
  for (std::uint32_t k = 0; k < w->word_count; ++k) {
    const fe_en_word& word = w->words[k];
    if (word.text == nullptr) continue;
    ++words;
    syllables += word.syllables;
    text += word.letters + 1u;
    std::uint32_t from = 0, to = 0;
    en_word_range(w, word, &from, &to);
    // Has to match the writing loop below, where phone 27 becomes two codes, 39 and 23, and a
    // deleted phone none.
    for (std::uint32_t i = from; i < to; ++i) codes += w->phones[i] == fe_phone_deleted ? 0 : w->phones[i] == 27 ? 2 : 1;
  }
  if (unit->word_count + words > pexa::fe_unit::k_words) {
    *flags |= fe_unit_cut;
    return false;
  }
  if (unit->syllable_count + syllables > pexa::fe_unit::k_syllables) {
    *flags |= 0x08;
    return false;
  }
  // The phones, a leading 254 when one is needed, and the words' markers (two a word).
  const std::uint16_t last_code = unit->boundary_count > 0 ? unit->boundary_codes[unit->boundary_count - 1] : 0;
  const std::uint32_t lead = unit->boundary_count == 0 || (last_code != 254 && last_code != 255) ? 1 : 0;
  // Two markers a word is the upper bound; when english is false just one is written.
  if (unit->boundary_count + lead + codes + 2 * words > pexa::fe_unit::k_codes) {
    *flags |= 0x10;
    return false;
  }
  const bool space_first = unit->output_chars >= 1 && unit->output_chars <= 253 && unit->output_length > 0 &&
                           en_letter(static_cast<std::uint8_t>(unit->output_text[unit->output_length - 1]));
  // The limit is one higher because the space after the last word is taken off again: 513
  // characters in between end as 512, and output_text has to hold the longer form meanwhile.
  if (unit->output_length + text + (space_first ? 1u : 0u) > en_max_output + 1u) {
    *flags |= fe_unit_cut;
    return false;
  }
  // A reference, so each n++ below moves the unit's own count.
  std::uint16_t& n = unit->boundary_count;
  if (n == 0 || (unit->boundary_codes[n - 1] != 254 && unit->boundary_codes[n - 1] != 255)) unit->boundary_codes[n++] = 254;
  // Codes of earlier sentences lie before this point and have already been renumbered.
  const std::uint16_t renumber_from = n;
  if (space_first) {
    unit->output_text[unit->output_length++] = ' ';
    ++unit->output_chars;
  }
  for (std::uint32_t k = 0; k < w->word_count; ++k) {
    const fe_en_word& word = w->words[k];
    if (word.text == nullptr) continue;
    const std::uint16_t u = unit->word_count;
    unit->word_first_syllable[u] = unit->syllable_count;
    unit->word_attribute[u] = word.syllables;
    const std::uint16_t offset = unit->output_length;
    for (int i = 0; i < word.letters; ++i) unit->output_text[unit->output_length++] = static_cast<char>(word.text[i]);
    unit->output_text[unit->output_length++] = ' ';
    unit->output_chars = static_cast<std::uint16_t>(unit->output_chars + word.letters + 1);
    for (std::uint32_t s = word.first_syllable; s < static_cast<std::uint32_t>(word.first_syllable) + word.syllables; ++s) {
      const std::uint16_t us = unit->syllable_count++;
      const bool first = s == word.first_syllable;
      // The first syllable stands for the whole spelling and the others for nothing: a
      // two-syllable word of 5 letters at offset 20 gives offset 20 with length 5, then offset 25
      // with length 0.
      unit->syllable_offset[us] = first ? offset : static_cast<std::uint16_t>(offset + word.letters);
      unit->syllable_length[us] = first ? word.letters : 0;
      const std::uint8_t stress = w->syllables[s].stress;
      // Primary stress stays 10, secondary goes from 9 to 11, and the rest becomes 0.
      unit->syllable_tone[us] = stress == 10 ? 10 : stress == 9 ? 11 : 0;
      unit->syllable_boundary[us] = n;
      std::uint32_t a = 0, b = 0;
      en_syllable_range(w, s, &a, &b);
      std::uint16_t count = 0;
      for (std::uint32_t i = a; i < b; ++i) {
        const std::uint8_t ph = w->phones[i];
        if (ph == fe_phone_deleted) continue;
        if (ph == 27) {
          unit->boundary_codes[n++] = 39;
          unit->boundary_codes[n++] = 23;
          count += 2;
        } else {
          unit->boundary_codes[n++] = ph;
          ++count;
        }
      }
      // Counts codes, not phones, so phone 27 adds 2.
      unit->syllable_phones[us] = count;
    }
    // "the" before a vowel: its last phone iy.
    if (word.letters == 3 && (word.text[0] | 0x20) == 't' && word.text[1] == 'h' && word.text[2] == 'e') {
      // Words without text are not written, so they are passed over in the search for what
      // follows.
      std::uint32_t next = k + 1;
      while (next < w->word_count && w->words[next].text == nullptr) ++next;
      if (next < w->word_count && w->words[next].syllables > 0) {
        const std::uint8_t first = w->phones[w->syllables[w->words[next].first_syllable].first_phone];
        // The codes are not renumbered yet, so 44 is in the phones' own numbering. The test
        // against 254 spares a marker when the word wrote no phone.
        if (en_vowel(first) && n > renumber_from && unit->boundary_codes[n - 1] < 254) unit->boundary_codes[n - 1] = 44;
      }
    }
    // A word closes with 255, and with english a 254 goes before it.
    if (english) unit->boundary_codes[n++] = 254;
    unit->boundary_codes[n++] = 255;
    ++unit->word_count;
  }
  // The space after the last word goes; a following sentence puts its own in front when the text
  // ends in a letter.
  if (unit->output_length > 0 && unit->output_text[unit->output_length - 1] == ' ') {
    --unit->output_length;
    if (unit->output_chars > 0) --unit->output_chars;
  }
  // Done once at the end, since the rule for "the" still sets a code in the old numbering.
  for (std::uint16_t i = renumber_from; i < n; ++i)
    if (unit->boundary_codes[i] < 254) unit->boundary_codes[i] = en_renumber(unit->boundary_codes[i]);
  return true;
}

void fe_en_sentence(fe_context* context, fe_en_processor* p) {
  fe_en_work* w = p->work;
  // Transcription starts at the beginning of the buffered text, with an empty arena.
  w->resume = p->buffer;
  w->arena_top = 0;
  w->arena_base = 0;
  const fe_en_res res{&p->lexicon, &p->lts, fe_en_phone_tag};
  fe_instance* instance = context->instance;
  // A result of -1 means that a sentence is in the record and is to be written; any other result
  // ends the loop.
  while (context->status != 0 && fe_en_transcribe(w, context, &res) == -1) {
    // The links: every syllable's word and every phone's syllable.
    for (std::uint32_t s = 0; s < w->syllable_count && s < fe_en_max_syllables + 4; ++s) w->syllable_links[s] = 0xFFFF;
    // Syllables that belong to no word keep 0xFFFF.
    for (std::uint32_t k = 0; k < w->word_count; ++k)
      for (std::uint32_t s = w->words[k].first_syllable;
           s < static_cast<std::uint32_t>(w->words[k].first_syllable) + w->words[k].syllables && s < fe_en_max_syllables; ++s)
        w->syllable_links[s] = static_cast<std::uint16_t>(k);
    for (std::uint32_t s = 0; s < w->syllable_count; ++s) {
      std::uint32_t a = 0, b = 0;
      en_syllable_range(w, s, &a, &b);
      for (std::uint32_t i = a; i < b && i < fe_en_max_phones; ++i) w->phone_links[i] = static_cast<std::uint16_t>(s);
    }
    fe_en_phone_rules(w);
    // Without a unit the transcription still goes on, but nothing is written.
    if (instance == nullptr || instance->unit == nullptr) continue;
    // A sentence that does not fit ends the loop. en_convert then empties the buffer, so the
    // sentences after it are dropped too.
    if (!fe_en_write_unit(w, instance->unit, &instance->unit_flags, context->window_language == 1)) break;
  }
}

}  // namespace txtfe
