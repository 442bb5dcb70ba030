/*
 * Turns English text that arrives in pieces into voice units. inst_process gathers the pieces in a
 * sentence buffer; end_sentence has the sentence stage analyse them into the utterance record and
 * then complete it, with on_utterance as the callback. There the record is wrapped in an adapter,
 * tried against the speaker's pattern table and, when no entry matches, emitted as one range of
 * units. Instances read speaker, style and state from their factory at every utterance, so the
 * factory must outlive them. inst_begin has to come before any text, because it supplies the
 * record's work memory, and inst_end speaks what is still buffered.
 */
#include "engine/text/normalise/en_stage.h"

#include <cstring>

#include "engine/framework/bytes.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/output.h"
#include "engine/text/normalise/params.h"
#include "engine/text/normalise/phones.h"
#include "engine/text/normalise/pipeline.h"
#include "engine/text/normalise/pool.h"
#include "engine/text/normalise/resource.h"

// Keeps more than 4096 bytes of the scope free beside the instance; enlarging en_instance or its
// buffers can stop the build here.
static_assert(sizeof(en_instance) + 4096 < pipeline_scope_size, "the English instance must fit the pipeline's scope");

namespace {

const fe_id english_marker{0xf2f9558c, 0x4c2c, 0x4326, {0xb4, 0x83, 0x72, 0x34, 0x30, 0xb3, 0x0c, 0xb1}};
// Pattern tables of user modes 0 (and 3), 1 and 2.
const fe_id pattern_tables[3] = {{0xda641651, 0x6489, 0x445c, {0x9c, 0x18, 0x19, 0x1a, 0xef, 0xdc, 0xc8, 0x74}},
                                 {0x98902ece, 0xb25a, 0x486c, {0x8c, 0xc8, 0x71, 0x7e, 0x76, 0xa1, 0xae, 0xb1}},
                                 {0x8cf8ec98, 0xa7ab, 0x4773, {0xae, 0xb3, 0x10, 0x34, 0x9e, 0xd2, 0x05, 0xc5}}};

// {touches the start, touches the end} of heads 0..11 ((head >> 2) + 1 parts).
const bool anchors[12][2] = {{true, true},  {true, false}, {false, false}, {false, true},
                             {true, false}, {true, true},  {false, false}, {false, true},
                             {true, false}, {true, true},  {false, false}, {false, true}};

const utterance* utt_of(const unit_adapter* a) { return static_cast<const utterance*>(a->record); }

bool a_last_of_word(const unit_adapter* a, int i) {
  const utterance* u = utt_of(a);
  if (i < 0 || i >= u->syllable_count) return false;
  const int w = u->syllable_word[i];
  // 0xffff marks a syllable that belongs to no word, so it must be ruled out before it is used as
  // an index into words.
  return w != 0xffff && u->words[w].kind == 4 && u->syllables[i].position == 2;
}
bool a_sentence_type(const unit_adapter* a) { return utt_of(a)->sentence_type == 1; }
int a_word_of_unit(const unit_adapter* a, int i) {
  const utterance* u = utt_of(a);
  return i < 0 || i >= u->syllable_count ? 0xffff : u->syllable_word[i];
}
// A syllable's level describes the boundary after it, which is why the walk tests k - 1. With
// levels 0 3 0 0 and level 2, i = 3 goes back to 2, the first syllable after the boundary; without
// a strong enough boundary the result is 0.
int a_boundary_back(const unit_adapter* a, int i, int level) {
  const utterance* u = utt_of(a);
  int k = i;
  while (k > 0 && u->syllables[k - 1].level < level) --k;
  return k;
}
// The counterpart of a_boundary_back: with the same levels, i = 0 stops at 1, the last syllable
// before the boundary. Without one it stops at the record's last syllable.
int a_boundary_forward(const unit_adapter* a, int i, int level) {
  const utterance* u = utt_of(a);
  int k = i;
  while (k < u->syllable_count - 1 && k >= 0 && u->syllables[k].level < level) ++k;
  return k;
}
// Puts the boundary level 8 just before i and just after j, so that a boundary search inside the
// range cannot run past it. There is one pair of saved levels, so a cut must be undone before the
// next one is made.
void a_cut(unit_adapter* a, int i, int j) {
  auto* u = static_cast<utterance*>(a->record);
  if (i > 0 && i <= u->syllable_count) a->saved[0] = u->syllables[i - 1].level, u->syllables[i - 1].level = 8;
  if (j >= 0 && j < u->syllable_count) a->saved[1] = u->syllables[j].level, u->syllables[j].level = 8;
}
// Needs the same i and j as the matching a_cut, since the saved levels do not record where they
// came from.
void a_uncut(unit_adapter* a, int i, int j) {
  auto* u = static_cast<utterance*>(a->record);
  if (i > 0 && i <= u->syllable_count) u->syllables[i - 1].level = a->saved[0];
  if (j >= 0 && j < u->syllable_count) u->syllables[j].level = a->saved[1];
}
// Syllables ahead of the first word answer the start of the text, and those past the end or
// without a word its end, so callers get a text position for any index.
const char* a_unit(const unit_adapter* a, int i) {
  const utterance* u = utt_of(a);
  if (i < utt_leading_syllables) return u->text_start;
  if (i >= u->syllable_count || u->syllable_word[i] == 0xffff) return u->text_end;
  return u->words[u->syllable_word[i]].text;
}
int a_value(const unit_adapter* a, int i) {
  const utterance* u = utt_of(a);
  return i < 0 || i >= u->syllable_count ? 255 : u->syllables[i].stress;
}
int a_pronunciation(const unit_adapter* a, int first, int count, char* buffer, int capacity) {
  return en_pronunciation(utt_of(a), first, count, buffer, capacity);
}

// The subject of pattern matching: the words joined by single spaces, ASCII capitals lowered; the
// word starting at each byte offset is kept in word_at.
int subject_of(const utterance* u, char* out, int* word_start, int capacity) {
  int n = 0;
  for (int w = 0; w < u->word_count; ++w) {
    const int need = u->words[w].letters + (n > 0 ? 1 : 0);
    // A word is taken whole or not at all, so a long utterance yields a subject that ends at a
    // word's end. The words Good and Day give "good day" with starts 0 and 5. No terminating zero
    // is written; the returned length is what counts.
    if (n + need > capacity) break;
    if (n > 0) out[n++] = ' ';
    word_start[w] = n;
    for (int i = 0; i < u->words[w].letters; ++i) {
      char c = u->words[w].text[i];
      out[n++] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    }
  }
  return n;
}

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Appends text to the sentence buffer (no separator).
void append(en_instance* s, const char* text, int n) {
  // Clamps to the room left, so callers that must keep the whole text end the sentence first. The
  // buffer needs one byte beyond en_buffer_size for the terminating zero.
  if (n > en_buffer_size - s->length) n = en_buffer_size - s->length;
  if (n <= 0) return;
  std::memcpy(s->buffer + s->length, text, static_cast<std::size_t>(n));
  s->length += n;
  s->buffer[s->length] = 0;
  // New text makes the buffer due for analysis again in end_sentence.
  s->consumed = 0;
}

void on_utterance(tfe_env* env, en_sentence_stage* stage, void* user);

// Ends the sentence: analyses the buffer, completes the utterance and clears the buffer.
void end_sentence(tfe_env* env, en_instance* s) {
  en_factory* f = s->factory;
  s->utt.word_mode = s->word_mode;
  // The first call only adds the buffered text to the record; the second, without text, completes
  // the utterance and delivers it through on_utterance. The second is skipped when the record
  // holds nothing but its leading syllables, so ending an empty sentence is harmless.
  if (s->length > 0 && s->consumed == 0) en_stage_process(env, &f->sentence, &s->utt, s->buffer, s->length, nullptr, nullptr, false);
  s->consumed = 1;
  if (env->status != 0 && s->utt.syllable_count > utt_leading_syllables)
    en_stage_process(env, &f->sentence, &s->utt, nullptr, 0, &on_utterance, s, true);
  s->length = 0;
  s->buffer[0] = 0;
  s->consumed = 0;
}

void on_utterance(tfe_env* env, en_sentence_stage*, void* user) {
  auto* s = static_cast<en_instance*>(user);
  utterance* u = &s->utt;
  if (u->word_count < 1) return;  // no unit between the sentinels
  en_factory* f = s->factory;
  // Filled again for each utterance, because the last unit depends on the syllable count and the
  // speaker may have changed in the factory since the last one.
  en_adapter_fill(&s->adapter, u, f->speaker);
  u->style = static_cast<std::uint8_t>(f->style);
  env->stage_marker = 2;
  if (s->pattern_table != nullptr) {
    char subject[256];
    int starts[utt_max_words + 2];
    const int n = subject_of(u, subject, starts, 255);
    pattern_match_result m{};
    if (pattern_match(env, s->pattern_table, &s->adapter, subject, n, 2, &m) != 0) {
      if (s->pattern_data != nullptr && s->pattern_player != nullptr) english_pattern_apply(env, s, &m);
      return;
    }
    // pattern_match answers 0 both for no match and for a table it cannot read; the status tells
    // the two apart, and after a failure nothing is emitted.
    if (env->status == 0) return;
  }
  range_emit_units(env, s->adapter.first_unit, s->adapter.last_unit, &s->voice, &s->adapter, &s->emit_state, &f->state);
}

// The instance.

fe_word inst_destroy(tfe_env* env, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
  auto* s = static_cast<en_instance*>(self);
  // Releases in the reverse order of factory_create: the pattern streams, found through the
  // voice's speaker sections, go before the voice itself.
  if (s->pattern_data != nullptr) stream_free(env, s->pattern_data);
  if (s->pattern_table != nullptr) stream_free(env, s->pattern_table);
  voice_resources_close(env, &s->voice);
  pool_free(env->pool, s, sizeof(en_instance));
  return 0;
}

fe_word inst_begin(tfe_env* env, void* self, fe_word buffer, fe_word size, fe_word, fe_word, fe_word, fe_word) {
  auto* s = static_cast<en_instance*>(self);
  // The work memory stays the caller's and is only pointed to, so it must remain valid while the
  // record is in use.
  s->utt.work = reinterpret_cast<void*>(buffer);
  s->utt.work_size = static_cast<std::size_t>(size);
  en_stage_reset(&s->factory->sentence, &s->utt);
  s->length = 0;
  s->buffer[0] = 0;
  s->consumed = 0;
  env->stage_marker = 2;
  return 0;
}

fe_word inst_process(tfe_env* env, void* self, fe_word kind, fe_word text_word, fe_word length_word, fe_word, fe_word,
                     fe_word) {
  auto* s = static_cast<en_instance*>(self);
  const char* text = reinterpret_cast<const char*>(text_word);
  int length = static_cast<int>(length_word);
  if (text == nullptr) return 0;
  // A negative length means the text ends with a zero byte.
  if (length < 0) length = static_cast<int>(std::strlen(text));
  // Read from the factory on every call, so a changed word mode reaches a running instance;
  // user_mode, in contrast, is fixed when the instance is created.
  s->word_mode = s->factory->word_mode;
  s->utt.word_mode = s->word_mode;
  // Reserves room for the worst case of one syllable and one phone per byte, plus a few extra, and
  // ends the sentence early when the record might not hold it. Kind 2 is left out so that a single
  // mark does not split the sentence it belongs to.
  if (kind != 2 && (s->length > 253 || s->utt.syllable_count + length + 3 > utt_max_syllables ||
                    s->utt.phone_count + length + 2 > utt_max_phones))
    end_sentence(env, s);
  if (env->status == 0) return -1;
  switch (kind) {
    case 1: {
      const auto* t = reinterpret_cast<const unsigned char*>(text);
      // The text must start with the GBK full-width equals sign, and a sentence must already be
      // under way for the note to attach to. Returning 0 tells the caller that the item was not
      // taken.
      if (s->length == 0 || length <= 6 || t[0] != 0xa3 || t[1] != 0xbd) return 0;
      // Four bytes are dropped in front and two behind: a 10-byte item keeps the 4 bytes from
      // offset 4 and is stored as "[=", those 4 bytes and "]". The size check below counts these
      // three added characters and a separating space.
      const int inner = length - 6;
      if (s->length + 1 + inner + 3 > en_buffer_size) end_sentence(env, s);
      if (s->length > 0) append(s, " ", 1);
      append(s, "[=", 2);
      append(s, text + 4, inner);
      append(s, "]", 1);
      return -1;
    }
    case 4:
    case 14: {
      if (length == 0) return -1;
      if (length > en_buffer_size) {
        end_sentence(env, s);
        append(s, text, en_buffer_size);
        end_sentence(env, s);
        append(s, text + en_buffer_size, length - en_buffer_size);
        return -1;
      }
      // Words are separated by one space unless the buffer already ends in a space or hyphen:
      // "good" and "day" become "good day", while "well-" and "known" become "well-known".
      const bool joined = s->length == 0 || s->buffer[s->length - 1] == ' ' || s->buffer[s->length - 1] == '-';
      const int need = length + (joined ? 0 : 1);
      // Kind 14 starts a new sentence even if there is room. After end_sentence the buffer is
      // empty, so no separator is needed.
      if (kind == 14 || s->length + need > en_buffer_size) {
        end_sentence(env, s);
        append(s, text, length);
        return -1;
      }
      if (!joined) append(s, " ", 1);
      append(s, text, length);
      return -1;
    }
    case 2: {
      if (length < 2) return 0;
      // Combines the two bytes, lead byte first, into a GBK code. The full-width space, number
      // sign, asterisk and hyphen become their ASCII forms; other symbols are refused with 0.
      const auto symbol = static_cast<std::uint16_t>(static_cast<unsigned char>(text[0]) << 8 |
                                                     static_cast<unsigned char>(text[1]));
      const char* mark = symbol == 0xa1a1 ? " " : symbol == 0xa3a3 ? "#" : symbol == 0xa3aa ? "*" : symbol == 0xa3ad ? "-" : nullptr;
      if (mark == nullptr) return 0;
      append(s, mark, 1);
      return -1;
    }
    case 10: {
      // Pending text is spoken first to keep the order of the input. The phone string is then
      // taken in chunks of at most utt_max_syllables bytes, and each chunk is emitted and the
      // record reset before the next is read.
      if (s->length > 0) end_sentence(env, s);
      for (int at = 0; at < length && env->status != 0;) {
        const int n = length - at > utt_max_syllables ? utt_max_syllables : length - at;
        en_stage_phones(env, &s->factory->sentence, &s->utt, text + at, n);
        on_utterance(env, &s->factory->sentence, s);
        en_stage_reset(&s->factory->sentence, &s->utt);
        at += n;
      }
      return -1;
    }
    default:
      return 0;
  }
}

fe_word inst_end(tfe_env* env, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
  end_sentence(env, static_cast<en_instance*>(self));
  return 0;
}

const fe_op instance_ops[4] = {&inst_destroy, &inst_begin, &inst_process, &inst_end};

// The factory.

void listener(tfe_env*, void* data, const char* name, fe_word value) {
  // Names are compared by address, so a sender must pass the shared fe_name constants and not an
  // equal string. Speaker and language are kept as pointers and must stay valid as long as the
  // factory uses them.
  auto* f = static_cast<en_factory*>(data);
  if (name == fe_name_prosody_marks) f->prosody_marks = f->sentence.prosody_marks = value != 0 ? 1 : 0;
  else if (name == fe_name_display_form) f->display_form = static_cast<std::uint8_t>(value);
  else if (name == fe_name_speaker || name == fe_name_en_speaker) f->speaker = reinterpret_cast<const fe_id*>(value);
  else if (name == fe_name_style) f->style = value;
  else if (name == fe_name_internal_language) f->internal_language = reinterpret_cast<const fe_language*>(value);
  else if (name == fe_name_state) f->state = value;
  else if (name == fe_name_speed || name == fe_name_speed_pe) f->speed = static_cast<std::uint16_t>(value * f->speed_constant / f->speed_base);
  else if (name == fe_name_volume) f->volume = value;
  else if (name == fe_name_en_word_mode) f->word_mode = static_cast<std::uint8_t>(value);
  else if (name == fe_name_prompt_sounds) f->prompt_switch = value;
  else if (name == fe_name_user_mode) f->user_mode = static_cast<std::int32_t>(value);
}

fe_word factory_destroy(tfe_env* env, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
  auto* f = static_cast<en_factory*>(self);
  // The listener writes into the factory and its sentence stage, so it is removed before either is
  // torn down.
  listener_pop(env, f->listeners);
  en_stage_fini(env, &f->sentence);
  pool_free(env->pool, f, sizeof(en_factory));
  return 0;
}

fe_word factory_score(tfe_env* env, void* self, fe_word kind, fe_word argument, fe_word, fe_word, fe_word, fe_word) {
  auto* f = static_cast<en_factory*>(self);
  bool need = false;
  // Kind 13 needs an open lexicon and English as the internal language. Kind 11 looks at the upper
  // half of the argument: 0x00110005 >> 16 is 17 and qualifies. Either way the speaker must also
  // carry the English marker to score 3.
  if (kind == 13) need = f->sentence.lexicon_open && f->internal_language != nullptr && f->internal_language->english == 1;
  else if (kind == 11) need = (argument >> 16) == 17;
  if (!need) return 0;
  return speaker_has_marker(env, f->speaker, f->sections) ? 3 : 0;
}

fe_word factory_create(tfe_env* env, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
  auto* f = static_cast<en_factory*>(self);
  auto* s = static_cast<en_instance*>(pool_alloc(env->pool, sizeof(en_instance)));
  if (s == nullptr) return 0;
  std::memset(static_cast<void*>(s), 0, sizeof *s);
  s->ops = instance_ops;
  s->factory = f;
  en_stage_reset(&f->sentence, &s->utt);
  voice_resources_open(env, &s->voice, f->sections, f->speaker, f->state, f->audio, f->units, &f->display_form);
  s->word_mode = f->word_mode;
  s->user_mode = f->user_mode;
  // User mode 3 shares the table of mode 0; a mode outside 0 to 3, or a speaker without sections,
  // leaves the table null and on_utterance then skips matching.
  if (s->voice.speaker_sections != nullptr && s->user_mode >= 0 && s->user_mode <= 3) {
    const int table = s->user_mode == 3 ? 0 : s->user_mode;
    s->pattern_table = section_find(env, s->voice.speaker_sections, &pattern_tables[table]);
    // Pattern data needs a player, which this engine has no loader for: the data counts as absent.
  }
  return reinterpret_cast<fe_word>(s);
}

const fe_op factory_ops[3] = {&factory_destroy, &factory_score, &factory_create};

}  // namespace

bool speaker_has_marker(tfe_env* env, const fe_id* speaker, section_set* sections) {
  if (speaker == nullptr || sections == nullptr) return false;
  // Both the section set and the marker stream belong to this function once found, and are
  // released before it returns; just their presence matters.
  section_set* own = section_find_all(env, sections, speaker);
  if (own == nullptr) return false;
  fe_stream* marker = section_find(env, own, &english_marker);
  const bool yes = marker != nullptr;
  if (marker != nullptr) stream_free(env, marker);
  section_set_free(env, own);
  return yes;
}

fe_object* english_stage_create(tfe_env* env, section_set* sections, void* player_loader, audio_sink* audio,
                                fe_listener** listeners, unit_sink* units) {
  auto* f = static_cast<en_factory*>(pool_alloc(env->pool, sizeof(en_factory)));
  if (f == nullptr) return nullptr;
  std::memset(static_cast<void*>(f), 0, sizeof *f);
  f->ops = factory_ops;
  f->sections = sections;
  f->audio = audio;
  f->listeners = listeners;
  f->units = units;
  f->speed = 1024;
  // With constant and base equal, the listener stores a reported speed unchanged, apart from the
  // cut to 16 bits.
  f->speed_constant = 128;
  f->speed_base = 128;
  f->prompt_switch = -1;
  f->player_loader = player_loader;
  if (sections != nullptr) en_stage_init(env, &f->sentence, sections);
  // The listener is registered last, so a failure up to here has none to remove. en_stage_fini
  // also runs when no sections were given, on a stage that is still all zero.
  if (env->status == 0 || !listener_push(env, listeners, &listener, f)) {
    en_stage_fini(env, &f->sentence);
    pool_free(env->pool, f, sizeof(en_factory));
    return nullptr;
  }
  return reinterpret_cast<fe_object*>(f);
}

fe_object* english_stage_make(tfe_env* env, audio_sink* audio, unit_sink* units, fe_listener** listeners) {
  section_set* sections = env->instance != nullptr ? env->instance->sections : nullptr;
  return english_stage_create(env, sections, nullptr, audio, listeners, units);
}

void en_adapter_fill(unit_adapter* a, utterance* u, const fe_id* speaker) {
  a->record = u;
  a->first_unit = 1;
  a->speaker = speaker;
  a->last_of_word = &a_last_of_word;
  // The first and last syllables are sentinels and no units: a record of 7 syllables has the units
  // 1 to 5.
  a->last_unit = u->syllable_count - 2;
  a->sentence_type = &a_sentence_type;
  a->word_of_unit = &a_word_of_unit;
  a->constant = 2;
  a->boundary_back = &a_boundary_back;
  a->boundary_forward = &a_boundary_forward;
  a->cut = &a_cut;
  a->uncut = &a_uncut;
  a->unit = &a_unit;
  a->value = &a_value;
  a->pronunciation = &a_pronunciation;
  a->kind = nullptr;
}

// Writes each word touched by the range as "((phones)stress)", with spaces between phones and
// between words. A word is written whole even if the range begins or ends inside it. Answers the
// length; no terminating zero is added.
int en_pronunciation(const utterance* u, int first, int count, char* buffer, int capacity) {
  int n = 0;
  int last_word = -1;
  for (int i = first; i < first + count && i < u->syllable_count; ++i) {
    if (i < 0) continue;
    const int w = u->syllable_word[i];
    if (w == 0xffff || w == last_word) continue;
    last_word = w;
    const utt_word& word = u->words[w];
    const int separator = n > 0 ? 1 : 0;
    // Besides the two opening brackets, 3 bytes are reserved for the closing bracket, stress digit
    // and bracket, so a word that was begun can be closed even when its phones are cut short.
    if (n + separator + 2 + 3 > capacity) break;
    if (separator != 0) buffer[n++] = ' ';
    buffer[n++] = '(';
    buffer[n++] = '(';
    const int from = u->syllables[word.first_syllable].first_phone;
    // The word's phones run up to the first phone of the syllable after it, or to the end of the
    // phone list when the word closes the record.
    const int to = word.first_syllable + word.syllables < u->syllable_count
                       ? u->syllables[word.first_syllable + word.syllables].first_phone
                       : u->phone_count;
    bool first_phone = true;
    for (int p = from; p < to; ++p) {
      const char* name = u->phones[p] == 255 ? nullptr : phone_name(u->phones[p]);
      if (name == nullptr || *name == '\0') continue;
      const int len = static_cast<int>(std::strlen(name)) + (first_phone ? 0 : 1);
      if (n + len + 3 > capacity) break;
      if (!first_phone) buffer[n++] = ' ';
      std::memcpy(buffer + n, name, std::strlen(name));
      n += static_cast<int>(std::strlen(name));
      first_phone = false;
    }
    // The word's digit is 1 if it has a primary stress anywhere, else 2 if it has a secondary one,
    // else 0.
    int stress = 0;
    for (int k = word.first_syllable; k < word.first_syllable + word.syllables; ++k)
      if (u->syllables[k].stress == stress_primary) stress = 1;
      else if (u->syllables[k].stress == stress_secondary && stress == 0) stress = 2;
    buffer[n++] = ')';
    buffer[n++] = static_cast<char>('0' + stress);
    buffer[n++] = ')';
  }
  return n;
}

int pattern_match(tfe_env* env, fe_stream* table, const unit_adapter* adapter, const char* subject, int subject_length,
                  int language, pattern_match_result* out) {
  std::memset(out, 0, sizeof *out);
  if (table == nullptr || subject_length <= 0) return 0;
  const std::uint32_t size = table->end == stream_unbounded ? stream_unbounded : table->end - table->base;
  const int want = language == 2 ? 1 : 0;
  table->pos = table->base;
  const std::uint8_t type = stream_read_u8(env, table);
  int lang = stream_read_u8(env, table);
  if (env->status == 0) return 0;
  // A table whose type is not 1 may hold a second block for the other language: the first block's
  // size is read, the block skipped and the language byte there tested again.
  if (type != 1 && lang != want) {
    const std::uint32_t skip = stream_read_u32(env, table);
    // Compared by subtraction, after skip is known not to exceed size, so that a huge skip cannot
    // wrap around the 32-bit sum.
    if (size != stream_unbounded && (skip > size || table->pos - table->base > size - skip)) {
      env->status = 0;
      return 0;
    }
    table->pos += skip;
    lang = stream_read_u8(env, table);
  }
  if (env->status == 0 || lang != want) return 0;
  stream_read_u32(env, table);
  const std::uint16_t entries = stream_read_u16(env, table);
  // Counts the parts of all entries passed so far, since the data items are numbered by part and
  // not by entry. Every path that leaves an entry unmatched must add its parts.
  int data_index = 0;
  for (std::uint16_t e = 0; e < entries && env->status != 0; ++e) {
    const std::uint8_t head = stream_read_u8(env, table);
    // The upper bits of head give the number of parts and the whole value selects the row of
    // anchors: head 5 has 2 parts and touches both ends of the subject.
    const int parts = (head >> 2) + 1;
    if (head >= 12) {
      env->status = 0;
      return 0;
    }
    std::uint8_t lengths[3];
    int total = 0;
    for (int i = 0; i < parts; ++i) total += lengths[i] = stream_read_u8(env, table);
    const std::uint32_t text_offset = table->pos - table->base;
    // A damaged entry sets the status to 0, which separates it from a plain mismatch for the
    // caller.
    if (env->status == 0 || (size != stream_unbounded && (text_offset > size || static_cast<std::uint32_t>(total) > size - text_offset))) {
      env->status = 0;
      return 0;
    }
    char texts[3 * 255];
    // An entry longer than the subject cannot match, so its text is stepped over unread.
    if (total > subject_length) {
      table->pos += static_cast<std::uint32_t>(total);
      data_index += parts;
      continue;
    }
    stream_read_bytes(env, table, texts, static_cast<std::uint32_t>(total));
    if (env->status == 0) return 0;
    const bool need_start = anchors[head][0];
    const bool need_end = anchors[head][1];
    // Compares just the anchored outer characters, a cheap way to drop most entries before any
    // search.
    bool ok = total > 0 && (!need_start || texts[0] == subject[0]) &&
              (!need_end || texts[total - 1] == subject[subject_length - 1]);
    int found[3] = {0, 0, 0};
    int pos = 0;
    const char* part = texts;
    for (int i = 0; ok && i < parts; ++i) {
      const int n = lengths[i];
      int at = -1;
      if (i == parts - 1 && need_end) {
        // A last part tied to the end has one possible place. It must not begin before pos, or it
        // would overlap or touch the part before it.
        at = subject_length - n;
        if (at < pos || std::memcmp(subject + at, part, static_cast<std::size_t>(n)) != 0) at = -1;
      } else {
        // A first part that must not touch the start is searched from offset 1. The first hit is
        // taken and later ones are not tried.
        const int from = i == 0 && !need_start ? 1 : pos;
        if (from <= subject_length) {
          const char* hit = bytes_search(subject + from, subject_length - from, part, n);
          if (hit != nullptr) at = static_cast<int>(hit - subject);
        }
      }
      // In English a part must not be followed by a letter, so "day" does not match inside "days".
      // A part that is not the last must also leave some text after it.
      if (at < 0) ok = false;
      else if (language == 2 && at + n < subject_length && ascii_letter(subject[at + n])) ok = false;
      else if (i < parts - 1 && at + n == subject_length) ok = false;
      found[i] = at;
      // Skips the space and at least one more byte, so something must stand between two parts.
      // With the parts "good" and "day", pos becomes 6: "good day" fails because "day" starts at
      // 5, while "good old day" matches.
      pos = at + n + (language == 2 ? 2 : 1);
      part += n;
    }
    if (ok) {
      // The anchors hold in both directions: an entry of head 1, tied to the start only, matches
      // "good day" with the text "good", but not the subject "good" alone, which it would also
      // end.
      const bool starts = found[0] == 0;
      const bool ends = found[parts - 1] + lengths[parts - 1] == subject_length;
      ok = anchors[head][0] == starts && anchors[head][1] == ends;
    }
    if (ok) {
      out->head = head;
      out->data_index = data_index;
      out->text_offset = text_offset;
      out->parts = parts;
      const utterance* u = adapter != nullptr ? static_cast<const utterance*>(adapter->record) : nullptr;
      for (int i = 0; i < parts; ++i) {
        out->part_lengths[i] = lengths[i];
        if (u == nullptr) continue;
        // The words covered by the part: byte offsets of the words in the subject.
        int offset = 0;
        int first_word = -1;
        int last_word = -1;
        // Recomputes the word offsets with the layout of subject_of, letters plus one space; the
        // two must change together. A word counts as covered if it overlaps the part by one byte
        // or more.
        for (int w = 0; w < u->word_count; ++w) {
          const int start = offset;
          const int end = start + u->words[w].letters;
          if (end > found[i] && start < found[i] + lengths[i]) {
            if (first_word < 0) first_word = w;
            last_word = w;
          }
          offset = end + 1;
        }
        if (first_word < 0) continue;
        out->first_unit[i] = u->words[first_word].first_syllable;
        // The last unit is the one before the next word's first syllable; the last word of the
        // record uses its own syllable count.
        out->last_unit[i] = last_word + 1 < u->word_count ? u->words[last_word + 1].first_syllable - 1
                                                          : u->words[last_word].first_syllable + u->words[last_word].syllables - 1;
      }
      return -1;
    }
    data_index += parts;
  }
  return 0;
}

void pattern_emit_part(tfe_env* env, fe_stream* table, unit_sink* units, const pattern_match_result* m, int part) {
  // The parts' texts lie one after another in the table: with lengths 4 and 3, part 1 starts 4
  // bytes after text_offset. The text is read again from there, as the match result holds only
  // offsets and lengths.
  std::uint32_t offset = m->text_offset;
  for (int i = 0; i < part; ++i) offset += m->part_lengths[i];
  char text[256];
  table->pos = table->base + offset;
  if (stream_read_bytes(env, table, text, m->part_lengths[part]) == 0) return;
  if (units == nullptr) return;
  sink_send_unit(env, units, 1, text, m->part_lengths[part], nullptr, 0);
  if (env->status != 0) sink_end_sentence(env, units, 0);
  // The pattern player would sound data item m->data_index + part here.
}

void english_pattern_apply(tfe_env* env, en_instance* s, const pattern_match_result* m) {
  unit_adapter* a = &s->adapter;
  const fe_word* running = &s->factory->state;
  // Speaks the units between two parts as a range of their own. An empty gap is skipped before
  // a_cut, and the levels are restored at once so that the next gap starts from the real
  // boundaries.
  auto emit_between = [&](int from, int to) {
    if (from > to) return;
    a->cut(a, from, to);
    range_emit_units(env, from, to, &s->voice, a, &s->emit_state, running);
    a->uncut(a, from, to);
  };
  // Head 0 covers the whole utterance with a single part, so there are no gaps to emit.
  if (m->head == 0) {
    pattern_emit_part(env, s->pattern_table, s->voice.units, m, 0);
    return;
  }
  // The utterance is emitted from left to right. For a single part on units 4 to 6 of 1 to 9, tied
  // to neither end, units 1 to 3 come first, then the part, then 7 to 9.
  if (!anchors[m->head][0]) emit_between(a->first_unit, m->first_unit[0] - 1);
  for (int i = 0; i < m->parts && env->status != 0; ++i) {
    pattern_emit_part(env, s->pattern_table, s->voice.units, m, i);
    if (i + 1 < m->parts) emit_between(m->last_unit[i] + 1, m->first_unit[i + 1] - 1);
  }
  if (!anchors[m->head][1]) emit_between(m->last_unit[m->parts - 1] + 1, a->last_unit);
}
