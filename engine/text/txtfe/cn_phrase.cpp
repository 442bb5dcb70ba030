/*
 * Gathers the text of one phrase in a fixed buffer and drives its analysis, with the context's
 * status word as the shared stop signal: 0 means a step has failed and the later ones do nothing.
 * Text of another kind flushes the pending run, and finishing closes the last run before the steps
 * that need the whole phrase. Resources have to be loaded and the phrase reset before the first
 * append. Conversion to traditional characters works on the caller's output copy, so the analysis
 * keeps reading simplified text.
 */
#include "engine/text/txtfe/cn_phrase.h"

#include "engine/text/txtfe/cn_grammar.h"
#include "engine/text/txtfe/cn_lexicon.h"
#include "engine/text/txtfe/cn_poly.h"
#include "engine/text/txtfe/cn_pos.h"
#include "engine/text/txtfe/cn_sandhi.h"
#include "engine/text/txtfe/instance.h"

namespace txtfe {

namespace {
constexpr int english_piece = 15;
constexpr std::uint16_t traditional_code_page = 950;
}  // namespace

// A null result alone does not tell absent from damaged: an absent section leaves the status word
// as it was, so loading can go on, while a bad head sets it to 0.
fe_stream* fe_cn_open_section(fe_context* context, fe_stream_set* streams, const fe_id* id, void* head, std::uint32_t n) {
  fe_stream* stream = fe_find_section(streams, context, id);
  if (stream == nullptr) return nullptr;
  if (fe_section_size(stream) == fe_unbounded || fe_read_at(stream, context, 0, head, n) == 0 || context->status == 0) {
    context->status = 0;
    fe_stream_release(stream, context);
    return nullptr;
  }
  return stream;
}

// An early return leaves the later fields untouched, so the structure must be zeroed beforehand if
// fe_cn_res_free is to follow a failed load: that function acts on both open flags and the four
// stream pointers.
void fe_cn_res_load(fe_context* context, fe_cn_res* res, fe_stream_set* streams, std::uint8_t user_mode) {
  res->mode = 1;
  res->user_mode = user_mode;
  if (context->status == 0) return;
  fe_cn_lex_load(context, streams, res);
  if (context->status == 0) return;
  fe_cn_grammar_load(context, streams, res);
  if (context->status == 0) return;
  fe_cn_pos_load(context, streams, res);
  if (context->status == 0) return;
  fe_poly_load(context, streams, res);
  if (context->status == 0) return;
  res->english_open = fe_lex_open(context, &res->english, streams);
  if (context->status == 0) return;
  fe_lts_load(context, &res->lts, streams);
  res->lts_open = context->status != 0;
}

void fe_cn_res_free(fe_context* context, fe_cn_res* res) {
  if (res->lts_open) fe_lts_free(context, &res->lts);
  res->lts_open = false;
  if (res->english_open) fe_lex_close(context, &res->english);
  res->english_open = false;
  fe_stream_release(res->poly, context);
  res->poly = nullptr;
  fe_stream_release(res->pos, context);
  res->pos = nullptr;
  fe_stream_release(res->grammar, context);
  res->grammar = nullptr;
  fe_stream_release(res->lexicon, context);
  res->lexicon = nullptr;
}

// Leaves prev_boundary and flags alone. The analysis points at the text inside the same phrase, so
// a phrase copied by value would still point into its source.
void fe_cn_phrase_reset(fe_cn_phrase* phrase) {
  fe_memzero(sizeof(fe_cn_text), &phrase->t);
  fe_memzero(sizeof(fe_cn_analysis), &phrase->a);
  phrase->t.start_marks[0] = 2;
  phrase->t.start_marks[1] = 2;
  phrase->a.text = &phrase->t;
}

int fe_cn_append(int length, fe_cn_phrase* phrase, fe_context* context, fe_cn_res* res, int kind,
                 const std::uint8_t* text, std::uint8_t* out_copy, std::uint16_t* out_copy_length,
                 std::uint16_t out_copy_capacity) {
  if (context->status == 0 || length < 0) return 0;
  fe_cn_text& t = phrase->t;
  // A text that does not fit behind earlier text is refused whole; one too long for an empty
  // buffer is cut. With 120 bytes held, 8 more answer 0, while 200 bytes offered to an empty
  // buffer take 126.
  if (t.length + length > fe_cn_max_text) {
    if (t.length != 0) return 0;
    length = fe_cn_max_text;
  }
  if (t.run_kind != 0 && t.run_kind != kind) fe_cn_flush_run(phrase, context, res);
  if (context->status == 0) return 0;
  const int at = t.length;
  fe_memcpy(t.text + at, text, static_cast<std::size_t>(length));
  t.length = static_cast<std::uint8_t>(at + length);
  t.text[t.length] = 0;
  if (kind == 0) {
    t.run_kind = 0;
  } else if (t.run_kind != kind) {
    t.run_kind = static_cast<std::uint8_t>(kind);
    t.run_start = static_cast<std::uint8_t>(at);
  }
  // Traditional characters for a Big5 output: the output copy is converted, the phrase keeps the
  // simplified ones.
  const fe_instance* instance = context->instance;
  if (out_copy != nullptr && out_copy_length != nullptr && instance != nullptr &&
      instance->output_code_page == traditional_code_page && *out_copy_length < out_copy_capacity) {
    int n = length;
    if (*out_copy_length + n > out_copy_capacity) n = out_copy_capacity - *out_copy_length;
    // Just the new tail is converted, as a second pass would take finished Big5 pairs for GB2312
    // ones. With 96 of 100 bytes used, a text of 6 adds 4.
    fe_memcpy(out_copy + *out_copy_length, text, static_cast<std::size_t>(n));
    fe_trad_convert(context, out_copy + *out_copy_length, n);
    *out_copy_length = static_cast<std::uint16_t>(*out_copy_length + n);
  }
  return length;
}

void fe_cn_flush_run(fe_cn_phrase* phrase, fe_context* context, fe_cn_res* res) {
  if (context->status == 0) return;
  fe_cn_text& t = phrase->t;
  if (t.run_kind == 1) {
    const int first = phrase->a.count;
    fe_cn_segment(context, phrase, res);
    fe_cn_grammar(context, res, phrase, first);
  } else if (t.run_kind == 2 && res->english_run != nullptr) {
    const std::uint8_t length = t.length;
    const std::uint8_t start = t.run_start;
    // The callback finds its piece between run_start and t.length, so both are moved for the
    // pieces and put back afterwards. A run of 40 bytes at offset 10 goes out as 10-25, 25-40 and
    // 40-50.
    while (context->status != 0 && t.length - t.run_start > english_piece) {
      t.length = static_cast<std::uint8_t>(t.run_start + english_piece);
      res->english_run(context, res, phrase);
      t.length = length;
      t.run_start = static_cast<std::uint8_t>(t.run_start + english_piece);
    }
    if (context->status != 0) res->english_run(context, res, phrase);
    t.run_start = start;
  }
}

// Clearing the kind is what ends the run: after a bare flush it stays set, and another flush would
// analyse the same bytes again.
void fe_cn_close_run(fe_cn_res* res, fe_context* context, fe_cn_phrase* phrase) {
  fe_cn_flush_run(phrase, context, res);
  phrase->t.run_kind = 0;
}

void fe_cn_finish(fe_context* context, fe_cn_res* res, fe_cn_phrase* phrase, bool surname) {
  fe_cn_close_run(res, context, phrase);
  if (context->status == 0 || phrase->a.count == 0) return;
  // Tags come first because the polyphone rules test them, and sandhi comes last because a changed
  // reading can bring another tone.
  fe_cn_pos_tag(context, res, phrase);
  if (context->status == 0) return;
  fe_poly_run(context, res, phrase, surname);
  if (context->status == 0) return;
  fe_cn_tone_sandhi(context, res, phrase);
}

void fe_trad_convert(fe_context* context, std::uint8_t* text, int length) {
  fe_stream* table = context->instance != nullptr ? context->instance->trad_table : nullptr;
  if (table == nullptr || text == nullptr || length < 2) return;
  // A short table (an empty section of an older file among them) converts nothing rather than
  // reading past its end.
  const std::uint32_t size = fe_section_size(table);
  if (size == fe_unbounded || size < fe_trad_table_size) return;
  for (int i = 0; i < length && context->status != 0;) {
    const std::uint8_t lead = text[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    if (i + 1 >= length) break;
    const std::uint8_t trail = text[i + 1];
    int row = -1;
    // Leads 0xA1-0xA3 take rows 0-2 and 0xB0-0xF7 rows 3-74; the leads between have no row. The
    // pair B0 A1 is row 3, column 0, read at byte 2 * 282 = 564.
    if (lead >= 0xa1 && lead <= 0xa3) row = lead - 0xa1;
    else if (lead >= 0xb0 && lead <= 0xf7) row = lead - 0xad;
    if (row >= 0 && trail >= 0xa1 && trail <= 0xfe) {
      std::uint8_t b[2];
      if (fe_read_at(table, context, 2u * static_cast<std::uint32_t>(row * 94 + trail - 0xa1), b, 2) == 0) return;
      // An empty entry (no other form) leaves the character: it would become two zero bytes.
      const std::uint16_t v = static_cast<std::uint16_t>(b[0] | b[1] << 8);
      if (v != 0) {
        text[i] = static_cast<std::uint8_t>(v & 0xff);
        text[i + 1] = static_cast<std::uint8_t>(v >> 8);
      }
    }
    i += 2;
  }
}

}  // namespace txtfe
