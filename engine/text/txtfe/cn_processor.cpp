/*
 * Turns a stream of classified text items into pending Chinese phrases and writes each converted
 * phrase into the current unit. The factory keeps parameters up to date through its listener and
 * makes processors; a processor needs a buffer from cn_attach before it accepts items. fe_cn_item
 * sorts items by kind, and text reaches the phrase through fe_cn_add_text, which calls
 * fe_cn_flush_phrase whenever the phrase is full. A flush finishes the conversion, hands the
 * result to fe_cn_write_unit and clears the phrase and its run breaks together, since both are
 * indexed by the same syllables. A status of 0 in the context means failure and stops the work.
 */
#include "engine/text/txtfe/cn_processor.h"

#include "engine/framework/log.h"
#include "engine/text/txtfe/cn_english.h"
#include "engine/text/txtfe/cn_lexicon.h"
#include "engine/text/txtfe/cn_numbers.h"
#include "engine/text/txtfe/instance.h"
#include "engine/text/txtfe/names.h"
#include "engine/text/txtfe/pinyin.h"

namespace txtfe {

namespace {

constexpr int cn_max_output = 512;
constexpr int cn_max_syllables = 128;
constexpr int cn_max_codes = 254;
constexpr std::uint8_t cn_prosody_mode = 10;
constexpr std::intptr_t cn_range_digits = 65537;
constexpr std::intptr_t cn_range_value = 65538;
constexpr int cn_digit_run = 63;  // digits a phrase takes in one piece
constexpr int cn_value_digits = 32;  // a value this long is read digit by digit

std::intptr_t cn_factory_on_param(fe_context* context, void* user, const char* name, std::intptr_t value) {
  auto* f = static_cast<fe_cn_factory*>(user);
  if (name == fe_name_text_range) {
    f->text_range = value;
  } else if (name == fe_name_inner_language) {
    // The pointer itself is kept, and cn_factory_query later reads the second byte through it, so
    // the bytes have to outlive this call. A null pointer leaves Chinese allowed.
    f->language = reinterpret_cast<const std::uint8_t*>(value);
    f->chinese_allowed = f->language != nullptr && f->language[0] == 1 ? 0 : -1;
    f->language_changed = -1;
  } else if (name == fe_name_number_strategy) {
    f->number_strategy = static_cast<std::uint8_t>(value);
  } else if (name == fe_name_chinese_one) {
    f->chinese_one = static_cast<std::uint8_t>(value);
  } else if (name == fe_name_prosody) {
    f->prosody = value != 0 ? 1 : 0;
    // The context carries a copy of this setting, so both have to change together.
    context->prosody = f->prosody;
  } else if (name == fe_name_word_mode) {
    f->word_mode = value == 1 || value == 2 ? static_cast<std::uint8_t>(value) : 0;
  } else if (name == fe_name_no_l3) {
    f->l3_disabled = value != 0 ? 1 : 0;
  } else if (name == fe_name_taiwan) {
    f->taiwan = value != 0 ? 1 : 0;
  } else if (name == fe_name_user_mode) {
    // Mode 3 is another way to ask for mode 0: it is checked against bit 0 and stored as 0. With
    // allowed_modes 0b101, the values 0, 2 and 3 are accepted and 1 is ignored. The range test
    // comes before the shift, so an odd value never becomes a shift count.
    const int bit = value == 3 ? 0 : static_cast<int>(value);
    const fe_instance* instance = context->instance;
    if (value >= 0 && value <= 3 && instance != nullptr && (instance->allowed_modes >> bit & 1) != 0)
      f->user_mode = static_cast<std::uint8_t>(value == 3 ? 0 : value);
  } else if (name == fe_name_name_reading) {
    f->name_reading = value != 0 ? 1 : 0;
  }
  return 0;
}

void cn_factory_release(fe_context* context, fe_factory* self) {
  auto* f = reinterpret_cast<fe_cn_factory*>(self);
  // Unlisten first, because cn_factory_on_param writes through the factory pointer it was
  // registered with.
  fe_unlisten(f->listeners, context->heap);
  fe_free_high(sizeof(fe_cn_factory), context->heap);
}

std::uint8_t cn_factory_query(fe_context*, fe_factory* self, std::uint8_t query_kind, std::intptr_t extra) {
  const auto* f = reinterpret_cast<const fe_cn_factory*>(self);
  if (f->chinese_allowed == 0) return 0;
  if (query_kind == 12 && f->language != nullptr && f->language[1] == 1) return 3;
  // The quotient picks out a whole block of range values: 65537 and 65538, the digit and value
  // ranges above, both give 1.
  if (query_kind == 11 && extra / 65536 == 1) return 3;
  return 0;
}

void cn_release(fe_context* context, fe_processor* self) {
  auto* p = reinterpret_cast<fe_cn_processor*>(self);
  fe_cn_res_free(context, &p->converter);
  fe_free_high(sizeof(fe_cn_processor), context->heap);
}

// Lays a fresh phrase state over the caller's buffer, which the processor does not own. Pending
// text in an earlier buffer is not flushed here, so a flush has to come before a new attach if
// that text matters. With a null or short buffer the state stays null, and fe_cn_item and
// fe_cn_flush_phrase then do nothing.
void cn_attach(fe_context*, fe_processor* self, std::uint8_t* buffer, std::uint32_t size) {
  auto* p = reinterpret_cast<fe_cn_processor*>(self);
  p->state = nullptr;
  // Read here only, so a change of the parameter reaches a processor at its next attach.
  p->taiwan = p->factory->taiwan;
  p->converter.taiwan = p->taiwan;
  if (buffer == nullptr) return;
  if (size < sizeof(fe_cn_state)) {
    log_error("txtfe::fe_cn_processor a buffer of %u bytes cannot hold the phrase state (%zu).", size,
              sizeof(fe_cn_state));
    return;
  }
  p->state = reinterpret_cast<fe_cn_state*>(buffer);
  fe_memzero(sizeof(fe_cn_state), p->state);
  p->state->prosody_mode = cn_prosody_mode;
  fe_cn_phrase_reset(&p->state->phrase);
}

const fe_processor_ops cn_ops = {cn_release, cn_attach, fe_cn_item, fe_cn_flush};

fe_processor* cn_factory_make(fe_context* context, fe_factory* self) {
  auto* f = reinterpret_cast<fe_cn_factory*>(self);
  auto* p = static_cast<fe_cn_processor*>(fe_alloc_high(sizeof(fe_cn_processor), context->heap));
  if (p == nullptr) return nullptr;
  fe_memzero(sizeof(fe_cn_processor), p);
  p->base.ops = &cn_ops;
  p->factory = f;
  // Every new processor switches this on again in the shared factory; tag w sends the value 0 to
  // clear it.
  f->l3_disabled = 1;
  // The user mode is taken at this moment, so a later change affects only processors made
  // afterwards. The word mode differs: fe_cn_item copies it again for each item it handles.
  fe_cn_res_load(context, &p->converter, f->resources, f->user_mode);
  p->converter.english_run = fe_en_mixed_run;
  p->converter.en_word_mode = f->word_mode;
  if (context->status == 0) return nullptr;
  return &p->base;
}

const fe_factory_ops cn_factory_ops = {cn_factory_release, cn_factory_query, cn_factory_make, nullptr};

void cn_flag(fe_context* context, std::uint16_t flag) {
  if (context->instance != nullptr)
    context->instance->unit_flags = static_cast<std::uint16_t>(context->instance->unit_flags | flag);
}

bool cn_letter(std::uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool cn_word_byte(std::uint8_t c) { return cn_letter(c) || c == '\'' || c == '-'; }

// The codes of one syllable: a Chinese syllable's initial and final, an English syllable's phones.
int cn_syllable_phones(const fe_cn_analysis& a, int s, const std::uint8_t** english) {
  // Code counts are not stored but derived from neighbouring positions: a syllable at 4 followed
  // by one at 6 has two codes. The last syllable is measured against out_length.
  const int next = s + 1 < a.count ? a.syll[s + 1].out_pos : a.out_length;
  const int n = next - a.syll[s].out_pos;
  *english = a.syll[s].kind == 2 ? a.phones + a.syll[s].out_pos : nullptr;
  return n < 0 ? 0 : n;
}

// A syllable's own break level: 2 at the start of a prosodic word, 1 at another word's start.
int cn_own_level(const fe_cn_analysis& a, int s) {
  if (a.word[s] <= 0) return 0;
  return a.pword[s] > 0 ? 2 : 1;
}

int cn_break_after(const fe_cn_analysis& a, const std::uint8_t* run_breaks, int s, int n) {
  // Level 3 comes from a mark or a run break on the syllable itself and outranks the words.
  // Otherwise the level is that of the following syllable, and the last one written has none.
  if (run_breaks[s] != 0 || (a.flags[s] & (fe_cn_mark_asterisk | fe_cn_mark_number)) != 0) return 3;
  return s + 1 < n ? cn_own_level(a, s + 1) : 0;
}

// The renumbering of the phone codes a phrase appends to the boundary codes.
std::uint16_t cn_renumber(std::uint16_t code, std::uint16_t next) {
  static const std::uint8_t table[][2] = {
      {11, 108}, {12, 109}, {19, 110}, {13, 111}, {14, 112}, {15, 113}, {20, 114}, {21, 115}, {16, 116}, {17, 117},
      {18, 118}, {4, 119},  {5, 120},  {6, 121},  {1, 122},  {2, 123},  {3, 124},  {7, 125},  {8, 126},  {9, 127},
      {10, 128}, {22, 129}, {29, 130}, {38, 131}, {46, 132}, {32, 133}, {25, 134}, {30, 135}, {42, 136}, {49, 137},
      {37, 138}, {26, 139}, {56, 140}, {39, 141}, {47, 142}, {57, 143}, {35, 144}, {54, 145}, {55, 146}, {43, 147},
      {50, 148}, {52, 149}, {34, 150}, {23, 151}, {51, 152}, {33, 153}, {27, 154}, {58, 155}, {59, 156}, {40, 157},
      {48, 158}, {31, 159}, {44, 160}, {24, 161}, {28, 162}, {41, 163}, {36, 164}, {45, 165}, {53, 166}, {60, 167},
      {61, 168}, {62, 169}, {63, 170}, {80, 171}, {64, 172}};
  // Code 0 has no number of its own; the code after it decides. Followed by 22 it becomes 102,
  // followed by 23 it becomes 103, and before a code in no row, such as 254, it stays 0.
  if (code == 0) {
    static const struct {
      std::uint8_t code;
      std::uint8_t finals[12];
    } zero[] = {{102, {22, 29, 32, 38, 46}},
                {103, {23, 33, 51}},
                {104, {25, 30, 37, 42, 49}},
                {105, {26, 34, 35, 39, 43, 47, 50, 52, 56, 57, 64}},
                {106, {24, 27, 31, 40, 44, 48, 53, 58, 59}},
                {107, {28, 36, 41, 45}}};
    for (const auto& row : zero)
      for (std::uint8_t f : row.finals)
        if (f != 0 && f == next) return row.code;
    return 0;
  }
  for (const auto& row : table)
    if (row[0] == code) return row[1];
  // Codes outside the table pass through, which is how the marks 254 and 255 survive the
  // renumbering.
  return code;
}

bool cn_append_code(pexa::fe_unit* unit, std::uint16_t code, std::uint16_t* flags) {
  // The check precedes the store, so the count never passes 254 and a refused code leaves the list
  // as it was.
  if (unit->boundary_count + 1 > cn_max_codes) {
    *flags = static_cast<std::uint16_t>(*flags | fe_unit_codes_full);
    return false;
  }
  unit->boundary_codes[unit->boundary_count++] = code;
  return true;
}

// Keeps only digits and points of a digit item.
int cn_digits_only(const std::uint8_t* text, int length, std::uint8_t* out) {
  int n = 0;
  for (int i = 0; i < length; ++i)
    if ((text[i] >= '0' && text[i] <= '9') || text[i] == '.') out[n++] = text[i];
  return n;
}

// A hanzi item: double-byte characters as Chinese text, ASCII letters as an English run, other
// single bytes left out (they would put the phrase's characters out of step).
void cn_hanzi_item(fe_context* context, fe_cn_processor* p, const std::uint8_t* text, int length) {
  int i = 0;
  while (i < length && context->status != 0) {
    int j = i;
    // Only the lead byte is tested, because a trail byte may lie below 0x80 and would otherwise be
    // taken for a letter. Five bytes starting with two full pairs give a run of 4, and the fifth
    // is skipped as a lone lead byte.
    if (text[i] >= 0x80) {
      while (j + 1 < length && text[j] >= 0x80) j += 2;
      if (j > i) fe_cn_add_text(context, p, j - i, 1, text + i);
      if (j == i) ++j;  // a lone lead byte at the end
    } else if (cn_letter(text[i])) {
      while (j < length && cn_word_byte(text[j])) ++j;
      // An open English run is closed first so that two words do not merge into one run.
      if (p->state->phrase.t.run_kind == 2) fe_cn_close_run(&p->converter, context, &p->state->phrase);
      fe_cn_add_text(context, p, j - i, 2, text + i);
    } else {
      ++j;
    }
    i = j;
  }
}

// A strategy of 1 or 2 overrides the item's kind; with 0 the kind decides. Only plain digit
// strings and strategy 1 can read 1 as 幺.
void cn_read_digits(fe_context* context, fe_cn_processor* p, std::uint8_t kind, std::uint8_t strategy,
                    const std::uint8_t* digits, int n) {
  const bool yao = p->one_as_yao != 0;
  if (strategy == 2) {
    fe_cn_number(context, p, digits, n);
    return;
  }
  if (strategy == 1) {
    fe_cn_digits(context, p, digits, n, yao);
    return;
  }
  switch (kind) {
    case fe_item_digits:
      fe_cn_digits(context, p, digits, n, yao);
      break;
    case fe_item_digits_6:
      fe_cn_digits(context, p, digits, n, false);
      break;
    case fe_item_number:
      fe_cn_number(context, p, digits, n);
      break;
    default: {
      // Leading zeros read as one 零, the rest as a value.
      int zeros = 0;
      while (zeros < n && digits[zeros] == '0') ++zeros;
      static const std::uint8_t ling[2] = {0xc1, 0xe3};
      // Testing this first keeps digits[zeros] below inside the string. "000" gives a single 零,
      // "007" gives 零 and then the value 7, and "0.5" goes whole to fe_cn_number because its zero
      // belongs to the decimal.
      if (zeros == n) {
        fe_cn_add_text(context, p, 2, 1, ling);
      } else if (zeros > 0 && digits[zeros] != '.') {
        fe_cn_add_text(context, p, 2, 1, ling);
        fe_cn_number(context, p, digits + zeros, n - zeros);
      } else {
        fe_cn_number(context, p, digits, n);
      }
      break;
    }
  }
}

// Recognises a tag by its total length and the bytes after its two-byte opening. A return of 0
// leaves the item unconsumed.
int cn_tag(fe_context* context, fe_cn_processor* p, const std::uint8_t* text, std::uint32_t length) {
  fe_cn_factory* f = p->factory;
  fe_cn_phrase& ph = p->state->phrase;
  if (length == 5 && text[2] == 'w') {
    p->state->w_length = ph.t.length;
    return fe_notify(f->listeners, 0, context, fe_name_no_l3) != 0 ? 1 : 0;
  }
  if (length == 6 && text[2] == 'z') {
    // The open run is closed before the new value goes out, so text gathered so far is closed
    // under the old setting.
    fe_cn_close_run(&p->converter, context, &ph);
    if (context->status == 0) return 0;
    // The low four bits turn an ASCII digit into its value: '1' is 0x31 and gives 1.
    return fe_notify(f->listeners, text[3] & 0x0f, context, fe_name_prosody) != 0 ? 1 : 0;
  }
  if (length > 6 && text[2] == 0xA3 && text[3] == 0xBD && ph.t.run_kind == 1) {
    // Four bytes in front and two at the end are not part of the annotation, so an 11-byte tag
    // carries 5 bytes, as in "hang2". The run has to be open and Chinese, because the annotation
    // is placed by counting back from its end.
    fe_cn_pinyin_tag(p, text + 4, static_cast<int>(length) - 6);
    return 1;
  }
  return 0;
}

int cn_symbol(fe_context* context, fe_cn_processor* p, const std::uint8_t* text, std::uint32_t length) {
  if (length < 2) return 0;
  fe_cn_phrase& ph = p->state->phrase;
  const std::uint16_t c = static_cast<std::uint16_t>(text[0] << 8 | text[1]);
  if (p->factory->prosody != 0 && (c == 0xA3A3 || c == 0xA3AA)) {
    // Closing the run turns pending text into syllables, so that count - 1 is the syllable just
    // before the mark.
    fe_cn_close_run(&p->converter, context, &ph);
    const int s = ph.a.count - 1;
    if (s >= 0) {
      const int weight = c == 0xA3A3 ? 64 : 16;
      // The sum is formed as an int and held at 255, since the field is one byte. Repeated marks
      // add up: four of weight 64 would make 256 and are stored as 255.
      ph.a.boundary[s] = static_cast<std::uint8_t>(ph.a.boundary[s] + weight > 255 ? 255 : ph.a.boundary[s] + weight);
      ph.a.flags[s] |= c == 0xA3A3 ? fe_cn_mark_number : fe_cn_mark_asterisk;
    }
    return 1;
  }
  // With no pending text the symbols below have nothing to act on, so they are left unconsumed.
  if (ph.t.length == 0) return 0;
  if (c == 0xA1A1 || c == 0xDC87) {
    // A length of 0 passes the symbol to the converter without counting any bytes as text.
    fe_cn_add_text(context, p, 0, 0, text);
    return 1;
  }
  const bool dropped = (c >= 0xA1AE && c <= 0xA1B1) || (c >= 0xA1B8 && c <= 0xA1BB) || (c >= 0xA6E8 && c <= 0xA6EB) ||
                       (c >= 0xA1B4 && c <= 0xA1B7) || (c >= 0xA6E4 && c <= 0xA6E7) || c == 0xA1B3 || c == 0xA6E1 ||
                       c == 0xA977 || c == 0xA1E4 || c == 0xA1E5 || c == 0xA3A7 || c == 0xA3A2;
  if (dropped) return 1;
  if (c == 0xA1A2) {
    fe_cn_close_run(&p->converter, context, &ph);
    const int s = ph.a.count - 1;
    // An existing break is kept. cn_break_after only asks whether the value is non-zero, so 4 also
    // comes out as level 3.
    if (s >= 0 && p->state->run_breaks[s] == 0) p->state->run_breaks[s] = 4;
    return 1;
  }
  return 0;
}

}  // namespace

fe_factory* fe_cn_factory_create(fe_context* context, fe_stream_set* resources, fe_listener** listeners) {
  auto* f = static_cast<fe_cn_factory*>(fe_alloc_high(sizeof(fe_cn_factory), context->heap));
  if (f == nullptr) {
    context->status = 0;
    return nullptr;
  }
  fe_memzero(sizeof(fe_cn_factory), f);
  f->base.ops = &cn_factory_ops;
  f->resources = resources;
  f->listeners = listeners;
  // Chinese is allowed until the listener hears of an internal language that forbids it.
  f->chinese_allowed = -1;
  if (!fe_listen(context, listeners, cn_factory_on_param, f)) return nullptr;
  return &f->base;
}

// Rejections come first, because a return of 0 should leave the pending phrase untouched. After
// them the settings are refreshed from the factory, the digit-string state is updated, and the
// item is handed on by kind.
int fe_cn_item(fe_context* context, fe_processor* self, std::uint8_t kind, const std::uint8_t* text,
               std::uint32_t length) {
  auto* p = reinterpret_cast<fe_cn_processor*>(self);
  fe_cn_factory* f = p->factory;
  if (p->state == nullptr || context->status == 0) return 0;
  if (kind == fe_item_pinyin_letters) return 0;
  const bool digits = kind == fe_item_digits || kind == fe_item_digits_6 || kind == fe_item_number || kind == fe_item_digits_12;
  const bool word = kind == fe_item_word || kind == fe_item_phrase_word;
  if (word) {
    // English words of mixed text: an English run of the phrase, one run a word.
    if (f->chinese_allowed == 0 || !p->converter.english_open || length == 0 || text == nullptr) return 0;
    for (std::uint32_t i = 0; i < length; ++i)
      if (!cn_word_byte(text[i])) return 0;
  }
  // A text range set for digits or values outranks the general number strategy.
  std::uint8_t strategy = f->number_strategy;
  if (f->text_range == cn_range_digits) strategy = 1;
  else if (f->text_range == cn_range_value) strategy = 2;
  p->converter.en_word_mode = f->word_mode;
  fe_cn_state* st = p->state;
  if (digits) {
    // Two digit items in a row are kept in separate phrases, so their digits cannot be read as one
    // string. Another kind of item that gets this far clears the mark.
    if (st->digit_string != 0) fe_cn_flush_phrase(context, p);
    if (context->status == 0) return 0;
  } else {
    st->digit_string = 0;
  }
  // An empty item counts as consumed, but only after the digit-string state above has been brought
  // up to date.
  if (length == 0) return 1;
  if (p->converter.mode == 4) cn_flag(context, fe_unit_skipped);
  p->one_as_yao = f->chinese_one == 0 ? 1 : 0;
  const int n = static_cast<int>(length);
  if (word) {
    // This kind of word opens a new phrase; a plain word joins the pending one.
    if (kind == fe_item_phrase_word) fe_cn_flush_phrase(context, p);
    if (st->phrase.t.run_kind == 2) fe_cn_close_run(&p->converter, context, &st->phrase);
    fe_cn_add_text(context, p, n, 2, text);
    return context->status != 0 ? 1 : 0;
  }
  switch (kind) {
    case fe_item_tag:
      return cn_tag(context, p, text, length);
    case fe_item_symbol:
      return cn_symbol(context, p, text, length);
    case fe_item_hanzi:
      if (f->chinese_allowed == 0) return 0;
      cn_hanzi_item(context, p, text, n);
      return context->status != 0 ? 1 : 0;
    case fe_item_digits:
    case fe_item_digits_6:
    case fe_item_number:
    case fe_item_digits_12: {
      if (f->chinese_allowed == 0) return 0;
      // In pieces of 256 bytes (a piece that long is read digit by digit either way).
      for (int at = 0; at < n && context->status != 0; at += 256) {
        std::uint8_t clean[256];
        const int m = cn_digits_only(text + at, n - at < 256 ? n - at : 256, clean);
        if (m > 0) cn_read_digits(context, p, kind, strategy, clean, m);
      }
      // Set only after all pieces are read, since it describes the item just finished to the next
      // one.
      st->digit_string = 1;
      return context->status != 0 ? 1 : 0;
    }
    case fe_item_pinyin:
    case fe_item_kana:
      cn_flag(context, fe_unit_skipped);
      return 1;
    default:
      return 0;
  }
}

int fe_cn_flush(fe_context* context, fe_processor* self) {
  fe_cn_flush_phrase(context, reinterpret_cast<fe_cn_processor*>(self));
  return context->status != 0 ? 1 : 0;
}

// Finishes the conversion before writing, because fe_cn_write_unit needs final syllables, words
// and codes. An empty phrase returns at once, so calling this again is harmless. On a failed
// status the phrase is left as it stands, neither written nor reset.
void fe_cn_flush_phrase(fe_context* context, fe_cn_processor* p) {
  fe_cn_state* st = p->state;
  if (st == nullptr || context->status == 0) return;
  fe_cn_phrase& ph = st->phrase;
  if (ph.t.length == 0 && ph.a.count == 0) return;
  const bool surname = p->factory->name_reading != 0 && st->prosody_mode >= cn_prosody_mode;
  fe_cn_finish(context, &p->converter, &ph, surname);
  if (context->status == 0) return;
  fe_instance* instance = context->instance;
  // Without a unit the phrase is still converted and then dropped.
  if (instance != nullptr && instance->unit != nullptr) {
    // The writer may add fewer words than the phrase holds, or none, so the counter grows by the
    // difference in word_count. It is one byte and stops at 255: 250 plus 8 words gives 255, where
    // wrapping would give 2.
    const int before = instance->unit->word_count;
    fe_cn_write_unit(&ph, st->run_breaks, instance->unit, &instance->unit_flags, instance->unit_desc_flag);
    // The text's word counter (the group marks' index, which the paper parser reads by the units'
    // word counts) counts these words too.
    const int words = instance->english_words + instance->unit->word_count - before;
    instance->english_words = static_cast<std::uint8_t>(words > 255 ? 255 : words);
  }
  fe_cn_phrase_reset(&ph);
  ph.flags = 0;  // a cut English run flags only its own phrase
  // Breaks are indexed by syllable, so one left behind would fall on an unrelated syllable of the
  // next phrase.
  fe_memzero(sizeof st->run_breaks, st->run_breaks);
}

void fe_cn_add_text(fe_context* context, fe_cn_processor* p, int length, int mode, const std::uint8_t* text) {
  fe_cn_phrase& ph = p->state->phrase;
  // A Big5 unit of another input takes the phrases' text converted to traditional characters (a
  // Big5 input's own bytes are saved by the text processor instead).
  fe_instance* instance = context->instance;
  const bool copy = instance != nullptr && !fe_big5_from_input(instance);
  std::uint8_t* out_copy = copy ? instance->saved_text : nullptr;
  std::uint16_t* out_copy_length = copy ? &instance->saved_length : nullptr;
  constexpr auto capacity = static_cast<std::uint16_t>(sizeof(fe_instance::saved_text));
  // The loop below would not run for a length of 0, yet the converter still has to see the call,
  // as cn_symbol relies on it.
  if (length == 0) {
    fe_cn_append(0, &ph, context, &p->converter, mode, text, out_copy, out_copy_length, capacity);
    return;
  }
  while (length > 0 && context->status != 0) {
    const int taken = fe_cn_append(length, &ph, context, &p->converter, mode, text, out_copy, out_copy_length, capacity);
    if (context->status == 0) return;
    if (taken == 0) {
      // If even an empty phrase takes nothing, flushing frees no room and the loop would never
      // end.
      if (ph.t.length == 0) return;  // nothing can be taken at all
      fe_cn_flush_phrase(context, p);
      continue;
    }
    // The converter may take only part of the text; the rest goes round again, after a flush if
    // the phrase is full.
    text += taken;
    length -= taken;
  }
}

void fe_cn_pinyin_tag(fe_cn_processor* p, const std::uint8_t* text, int length) {
  if (p->converter.mode == 4 || length <= 0) return;
  fe_cn_phrase& ph = p->state->phrase;
  // Without a final digit the tone is 5: "ma" is looked up with tone 5, while "hang2" is looked up
  // as "hang" with tone 2.
  int tone = 5;
  int n = length;
  if (text[n - 1] >= '0' && text[n - 1] <= '9') {
    tone = text[n - 1] - '0';
    --n;
  }
  const std::uint16_t row = fe_pinyin_find(reinterpret_cast<const char*>(text), n);
  if (row == 0xFFFF) {
    log_warning("txtfe::fe_cn_pinyin_tag a pinyin annotation of %d bytes names no syllable; left out.", length);
    return;
  }
  // Syllables already closed plus the two-byte characters of the open run, less one. With 3 closed
  // syllables and an open run from byte 6 to byte 16 this is 3 + 5 - 1 = 7.
  const int s = ph.a.count + (ph.t.length - ph.t.run_start) / 2 - 1;
  // An index below a.count means the open run is still empty, so a syllable of an earlier run is
  // not changed.
  if (s < ph.a.count || s >= fe_cn_max_syllables) return;
  fe_cn_set_reading(&ph, s, fe_pinyin_code(row, tone));
  // Marks the reading as given by the annotation.
  ph.a.flags[s] |= fe_cn_fixed;
}

// Limits are checked before anything is written where they can be known: text first, then
// syllables, then phone codes. Too much text or too many phone codes drops the whole phrase, while
// too many syllables shortens it.
void fe_cn_write_unit(const fe_cn_phrase* phrase, const std::uint8_t* run_breaks, pexa::fe_unit* unit,
                      std::uint16_t* unit_flags, std::uint8_t break_style) {
  if ((*unit_flags & 0xFF) != 0) return;
  const fe_cn_analysis& a = phrase->a;
  const int count = a.count;
  const int text_length = phrase->t.length;
  if (unit->output_length + text_length > cn_max_output) {
    *unit_flags = static_cast<std::uint16_t>(*unit_flags | fe_unit_cut);
    return;
  }
  int n = count;
  // Held back until the shortened phrase is written. Once these bits are in the low byte, the test
  // at the top turns later phrases away.
  std::uint16_t late_flags = (phrase->flags & fe_cn_phrase_cut) != 0 ? fe_unit_cut : 0;
  if (unit->syllable_count + count > cn_max_syllables) {
    // Cut at the last whole word that fits.
    const int room = cn_max_syllables - unit->syllable_count;
    n = 0;
    for (int s = 1; s <= room; ++s)
      if (s == count || a.word[s] > 0) n = s;
    late_flags = static_cast<std::uint16_t>(late_flags | fe_unit_syllables_full);
  }
  // Counts phone codes only. Break codes and the opening pair come on top, so the loop below can
  // still run into the limit and has to watch for it.
  int codes = 0;
  for (int s = 0; s < n; ++s) {
    const std::uint8_t* english = nullptr;
    codes += cn_syllable_phones(a, s, &english);
  }
  if (unit->boundary_count + codes > cn_max_codes) {
    *unit_flags = static_cast<std::uint16_t>(*unit_flags | fe_unit_codes_full);
    return;
  }
  const int text_end = n < count ? a.syll[n].text_offset : text_length;
  const std::uint8_t style = break_style > 2 ? 0 : break_style;
  // Remembers where this phrase's codes begin, so that the renumbering leaves earlier phrases
  // alone.
  const int first_code = unit->boundary_count;
  bool full = false;
  // The opening pair 254, 255 is left out when the list already ends in 254.
  if (n > 0 && (unit->boundary_count == 0 || unit->boundary_codes[unit->boundary_count - 1] != 254)) {
    if (unit->boundary_count > cn_max_codes - 2) {
      *unit_flags = static_cast<std::uint16_t>(*unit_flags | fe_unit_codes_full);
      return;
    }
    unit->boundary_codes[unit->boundary_count++] = 254;
    unit->boundary_codes[unit->boundary_count++] = 255;
  }
  for (int s = 0; s < n && !full; ++s) {
    const int u = unit->syllable_count;
    const int offset = a.syll[s].text_offset;
    // Bounded by count, not n, so at a cut the last syllable still ends where the first one left
    // out begins.
    const int next = s + 1 < count ? a.syll[s + 1].text_offset : text_length;
    const std::uint8_t* english = nullptr;
    const int phones = cn_syllable_phones(a, s, &english);
    // output_length is not advanced until the loop is over, so the offsets are all relative to the
    // text before this phrase.
    unit->syllable_offset[u] = static_cast<std::uint16_t>(unit->output_length + offset);
    unit->syllable_length[u] = static_cast<std::uint16_t>(next > offset ? next - offset : 0);
    // Chinese tones are stored 4 too high, and anything below 4 counts as 0; English ones are used
    // as they are. OR with 0x30 makes an ASCII digit: a stored 6 becomes 2 and then 0x32, '2'.
    const int tone = a.syll[s].kind == 2 ? a.syll[s].tone : (a.syll[s].tone >= 4 ? a.syll[s].tone - 4 : 0);
    unit->syllable_tone[u] = static_cast<std::uint16_t>(tone | 0x30);
    unit->syllable_boundary[u] = unit->boundary_count;
    unit->syllable_phones[u] = static_cast<std::uint16_t>(phones);
    for (int k = 0; k < phones && !full; ++k) {
      const std::uint8_t code = english != nullptr ? english[k] : (k == 0 ? a.initial[s] : a.final_[s]);
      full = !cn_append_code(unit, code, unit_flags);
    }
    // Leaves before syllable_count is raised, so a syllable whose codes did not all fit is not
    // counted.
    if (full) break;
    const int after = cn_break_after(a, run_breaks, s, n);
    // Only the presence of a break is written, not its level, and as one code: 255 for style 0 and
    // 254 for styles 1 and 2.
    if (after > 0 && style == 1) full = !cn_append_code(unit, 254, unit_flags);
    if (!full && after != 0 && style != 1) full = !cn_append_code(unit, style == 0 ? 255 : 254, unit_flags);
    const int own = cn_own_level(a, s);
    // When the word table is full the syllable is still written, just without a word entry.
    if (own > 0 && unit->word_count < pexa::fe_unit::k_words) {
      unit->word_first_syllable[unit->word_count] = static_cast<std::uint16_t>(u);
      unit->word_attribute[unit->word_count] = static_cast<std::uint16_t>(own);
      ++unit->word_count;
    }
    ++unit->syllable_count;
  }
  fe_memcpy(unit->output_text + unit->output_length, phrase->t.text, static_cast<std::size_t>(text_end));
  unit->output_length = static_cast<std::uint16_t>(unit->output_length + text_end);
  unit->output_chars = static_cast<std::uint16_t>(unit->output_chars + n);
  // Runs forward because a code 0 depends on its successor, which has to be still in its old
  // numbering at that moment.
  for (int i = first_code; i < unit->boundary_count; ++i)
    unit->boundary_codes[i] = cn_renumber(unit->boundary_codes[i], i + 1 < unit->boundary_count ? unit->boundary_codes[i + 1] : 0);
  *unit_flags = static_cast<std::uint16_t>(*unit_flags | late_flags);
}

// Strings of 5 to 63 digits are split into reading groups with a phrase for each; shorter and
// longer ones are added in plain pieces. The buffer holds 63 two-byte characters and 2 spare
// bytes.
void fe_cn_digits(fe_context* context, fe_cn_processor* p, const std::uint8_t* digits, int length, bool one_as_yao) {
  std::uint8_t hanzi[2 * cn_digit_run + 2];
  if (length >= 5 && length <= cn_digit_run) {
    fe_cn_flush_phrase(context, p);
    // Passed in as the buffer's capacity and read afterwards as the number of bytes produced.
    int bytes = sizeof hanzi;
    fe_digit_hanzi(hanzi, length, &bytes, digits, one_as_yao);
    std::uint8_t groups[64];
    const int count = fe_phone_groups(bytes, groups, hanzi);
    int at = 0;
    for (int g = 0; g < count && context->status != 0; ++g) {
      fe_cn_add_text(context, p, 2 * groups[g], 1, hanzi + at);
      // Group sizes count characters of two bytes, so a group of 4 moves on by 8 bytes.
      at += 2 * groups[g];
      // The flush falls between groups, not after the last text, so the final piece stays pending
      // and following text can join its phrase.
      if (g + 1 < count || at < bytes) fe_cn_flush_phrase(context, p);
    }
    if (at < bytes && context->status != 0) fe_cn_add_text(context, p, bytes - at, 1, hanzi + at);
    return;
  }
  if (p->state->phrase.t.length + length > cn_digit_run) fe_cn_flush_phrase(context, p);
  while (length > 0 && context->status != 0) {
    // 100 digits make a piece of 63, a flush, and a piece of 37 that stays pending.
    const int piece = length > cn_digit_run ? cn_digit_run : length;
    int bytes = sizeof hanzi;
    fe_digit_hanzi(hanzi, piece, &bytes, digits, one_as_yao);
    fe_cn_add_text(context, p, bytes, 1, hanzi);
    digits += piece;
    length -= piece;
    if (length > 0) fe_cn_flush_phrase(context, p);
  }
}

void fe_cn_number(fe_context* context, fe_cn_processor* p, const std::uint8_t* digits, int length) {
  // Reserves four bytes per digit, the same ratio that sizes the reading buffer below, so the
  // phrase is flushed before the number and not in the middle of it.
  if (p->state->phrase.t.length + 4 * length > fe_cn_max_text) fe_cn_flush_phrase(context, p);
  if (context->status == 0) return;
  if (length >= cn_value_digits) {
    fe_cn_digits(context, p, digits, length, false);
    // A number this long is read digit by digit, with 1 not read as 幺 whatever the setting.
    return;
  }
  std::uint8_t reading[4 * cn_value_digits + 8];
  int bytes = sizeof reading;
  // If no reading can be formed, nothing is added to the phrase.
  if (fe_cn_decimal(&bytes, digits, length, reading)) fe_cn_add_text(context, p, bytes, 1, reading);
}

}  // namespace txtfe
