/*
 * Maps a Unicode code point to one or two GBK-style bytes and a kind: digit, letter, symbol, hanzi
 * or none. map_code_point first applies the fixed substitutions and single-byte rules, then
 * searches six code tables, then a general one, and sorts the bytes found into a kind.
 * char_tables_create opens the tables from the sections and registers a listener, through which
 * later parameter changes pick the table set and the Taiwan forms. An env->status of 0 means
 * failure and stops both loading and lookups. Finding a table entry moves its stream's position,
 * so lookups on one object must not overlap.
 */
#include "engine/text/normalise/char_tables.h"

#include <cstring>

#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/params.h"
#include "engine/text/normalise/pool.h"
#include "engine/text/normalise/resource.h"

namespace {

// Entry i fills primary[i] and ranges[i]. map_code_point tries them in this order, so where two
// tables hold the same code point the earlier one wins.
const char* const primary_ids[6] = {
    "{7f6d6595-f281-43b0-9ee5-6dd89a420548}", "{6e492b86-24a7-4a41-a9ef-6b7989b89628}",
    "{6c27173b-61a9-4a6f-b219-7c1793d61a8f}", "{18c9471b-457f-4315-b177-04c9a11a1468}",
    "{f75b8f6d-d8f6-4d92-aee7-1b959e57720b}", "{ee7f32a0-d87d-4d9d-bd6c-1a07cd96c4d2}"};
// Stored from ranges[6] on; this set replaces the primary one as a whole while alternative is
// nonzero.
const char* const alternate_ids[6] = {
    "{89413931-6887-4c6f-9460-b6e9c7314ed8}", "{001ecb73-bf8b-40ca-bba7-d604471cfa9d}",
    "{4acce600-95fe-4744-b484-fcbe8013009e}", "{4efda8e4-7aa9-4792-a2e8-acf0bb812bb0}",
    "{ab85982a-074e-4760-aae2-eec0a83449aa}", "{8713d9df-0648-4d66-86d0-2fa32740ef0a}"};
const char* const general_id = "{c8b3a238-7601-4c05-96e1-028e0e5297bb}";
// Only the presence of this section among a speaker's sections counts; its contents are not read.
const char* const alternative_marker_id = "{a728d074-3612-406f-8277-134ceb5e4089}";

// What to means depends on the table: a single byte for latin_letters, another code point for
// compatibility and taiwan_forms, and a byte pair, lead byte high, for low_trail_symbols.
struct pair16 {
  std::uint16_t from;
  std::uint16_t to;
};

// Latin and phonetic letters read as one byte.
const pair16 latin_letters[] = {
    {0x0192, 0x83}, {0x0160, 0x8a}, {0x0152, 0x8c}, {0x0161, 0x9a}, {0x0153, 0x9c}, {0x0178, 0x9f},
    {0x00a0, 0xa0}, {0x00ad, 0xad}, {0x00e6, 0xe6}, {0x00f0, 0xf0}, {0x014b, 0xc0}, {0x019f, 0xcc},
    {0x01dd, 0xc1}, {0x01f3, 0xc8}, {0x0251, 0x61}, {0x0254, 0xc3}, {0x0259, 0xc1}, {0x025b, 0xc4},
    {0x0261, 0x67}, {0x026a, 0x69}, {0x0283, 0xc5}, {0x028a, 0x75}, {0x028c, 0xc6}, {0x0292, 0xc7},
    {0x02a3, 0xc8}, {0x02a4, 0xc9}, {0x02a6, 0xca}, {0x02a7, 0xcb}, {0x02c8, 0xcd}, {0x02cc, 0xce},
    {0x02d0, 0xcf}};

// Compatibility forms read as their ordinary form.
const pair16 compatibility[] = {
    {0xfe30, 0x2236}, {0xfe50, 0xff0c}, {0xfe51, 0x3001}, {0xfe52, 0xff0e}, {0xfe54, 0xff1b}, {0xfe55, 0xff1a},
    {0xfe56, 0xff1f}, {0xfe57, 0xff01}, {0xfe59, 0xff08}, {0xfe5a, 0xff09}, {0xfe5b, 0xff5b}, {0xfe5c, 0xff5d},
    {0xfe5d, 0x3014}, {0xfe5e, 0x3015}, {0xfe5f, 0xff03}, {0xfe60, 0xff06}, {0xfe61, 0xff0a}, {0xfe62, 0xff0b},
    {0xfe63, 0xff0d}, {0xfe64, 0xff1c}, {0xfe65, 0xff1e}, {0xfe66, 0xff1d}, {0xfe68, 0xff3c}, {0xfe69, 0xff04},
    {0xfe6a, 0xff05}, {0xfe6b, 0xff20}};

// Taiwan text forms.
const pair16 taiwan_forms[] = {{0x5d01, 0x574e}, {0x6f27, 0x524d}, {0x823a, 0x5cac}, {0x8914, 0x798f}};

// The symbols GBK places at a840-a87e and a940-a970 (trail byte below 0x80), by code point.
const pair16 low_trail_symbols[] = {
    {0x02ca, 0xa840}, {0x02cb, 0xa841}, {0x02d9, 0xa842}, {0x2010, 0xa95c}, {0x2013, 0xa843}, {0x2015, 0xa844},
    {0x2025, 0xa845}, {0x2035, 0xa846}, {0x2105, 0xa847}, {0x2109, 0xa848}, {0x2121, 0xa959}, {0x2196, 0xa849},
    {0x2197, 0xa84a}, {0x2198, 0xa84b}, {0x2199, 0xa84c}, {0x2215, 0xa84d}, {0x221f, 0xa84e}, {0x2223, 0xa84f},
    {0x2252, 0xa850}, {0x2266, 0xa851}, {0x2267, 0xa852}, {0x22bf, 0xa853}, {0x2550, 0xa854}, {0x2551, 0xa855},
    {0x2552, 0xa856}, {0x2553, 0xa857}, {0x2554, 0xa858}, {0x2555, 0xa859}, {0x2556, 0xa85a}, {0x2557, 0xa85b},
    {0x2558, 0xa85c}, {0x2559, 0xa85d}, {0x255a, 0xa85e}, {0x255b, 0xa85f}, {0x255c, 0xa860}, {0x255d, 0xa861},
    {0x255e, 0xa862}, {0x255f, 0xa863}, {0x2560, 0xa864}, {0x2561, 0xa865}, {0x2562, 0xa866}, {0x2563, 0xa867},
    {0x2564, 0xa868}, {0x2565, 0xa869}, {0x2566, 0xa86a}, {0x2567, 0xa86b}, {0x2568, 0xa86c}, {0x2569, 0xa86d},
    {0x256a, 0xa86e}, {0x256b, 0xa86f}, {0x256c, 0xa870}, {0x256d, 0xa871}, {0x256e, 0xa872}, {0x256f, 0xa873},
    {0x2570, 0xa874}, {0x2571, 0xa875}, {0x2572, 0xa876}, {0x2573, 0xa877}, {0x2581, 0xa878}, {0x2582, 0xa879},
    {0x2583, 0xa87a}, {0x2584, 0xa87b}, {0x2585, 0xa87c}, {0x2586, 0xa87d}, {0x2587, 0xa87e}, {0x3006, 0xa965},
    {0x3021, 0xa940}, {0x3022, 0xa941}, {0x3023, 0xa942}, {0x3024, 0xa943}, {0x3025, 0xa944}, {0x3026, 0xa945},
    {0x3027, 0xa946}, {0x3028, 0xa947}, {0x3029, 0xa948}, {0x309b, 0xa961}, {0x309c, 0xa962}, {0x309d, 0xa966},
    {0x309e, 0xa967}, {0x30fc, 0xa960}, {0x30fd, 0xa963}, {0x30fe, 0xa964}, {0x3231, 0xa95a}, {0x32a3, 0xa949},
    {0x338e, 0xa94a}, {0x338f, 0xa94b}, {0x339c, 0xa94c}, {0x339d, 0xa94d}, {0x339e, 0xa94e}, {0x33a1, 0xa94f},
    {0x33c4, 0xa950}, {0x33ce, 0xa951}, {0x33d1, 0xa952}, {0x33d2, 0xa953}, {0x33d5, 0xa954}, {0xfe30, 0xa955},
    {0xfe49, 0xa968}, {0xfe4a, 0xa969}, {0xfe4b, 0xa96a}, {0xfe4c, 0xa96b}, {0xfe4d, 0xa96c}, {0xfe4e, 0xa96d},
    {0xfe4f, 0xa96e}, {0xfe50, 0xa96f}, {0xfe51, 0xa970}, {0xffe2, 0xa956}, {0xffe4, 0xa957},
};

// 0 means not listed, so no entry may map to 0. The scan is linear and the tables it serves need
// no order, but callers pass the entry count as a literal that has to change with the table.
std::uint16_t lookup(const pair16* table, int n, std::uint32_t c) {
  for (int i = 0; i < n; ++i)
    if (table[i].from == c) return table[i].to;
  return 0;
}

fe_word tables_destroy(tfe_env* env, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
  char_tables_free(env, static_cast<char_tables*>(self));
  return 0;
}
const fe_op tables_ops[1] = {&tables_destroy};

// Listener: the speaker chooses the alternative tables by a marker among its sections.
void tables_on_param(tfe_env* env, void* data, const char* name, fe_word value) {
  auto* t = static_cast<char_tables*>(data);
  if (name == fe_name_speaker) {
    const auto* speaker = reinterpret_cast<const fe_id*>(value);
    // Cleared before the search, so a speaker without the marker, or a null one, goes back to the
    // primary tables.
    t->alternative = 0;
    if (speaker == nullptr || t->sections == nullptr) return;
    section_set* own = section_find_all(env, t->sections, speaker);
    if (own == nullptr) return;
    fe_stream* found = section_find_printed(env, own, alternative_marker_id);
    if (found != nullptr) {
      t->alternative = -1;
      stream_free(env, found);
    }
    section_set_free(env, own);
  } else if (name == fe_name_hongkong_rules) {
    // Writes the same field as the speaker branch, so whichever parameter arrives last decides.
    t->alternative = value != 0 ? -1 : 0;
  } else if (name == fe_name_taiwan_text_rules) {
    t->taiwan_text = value != 0 ? -1 : 0;
  }
}

fe_stream* find_table(tfe_env* env, section_set* sections, const char* text, fe_code_range* range) {
  fe_stream* s = section_find_printed(env, sections, text);
  if (s == nullptr) return nullptr;
  // Three integers follow at bytes 4, 8 and 12; the table's data starts at 16, where table_lookup
  // picks it up. If the section is missing, the range keeps the zeros set at creation.
  s->pos = s->base + 4;
  range->type = stream_read_u32(env, s);
  range->first = stream_read_u32(env, s);
  range->count = stream_read_u32(env, s);
  return s;
}

// Looks c up in one code table; true with the two bytes in out when the table holds it.
bool table_lookup(tfe_env* env, fe_stream* s, const fe_code_range& r, std::uint32_t c, unsigned char* out) {
  if (s == nullptr || c < r.first) return false;
  const std::uint32_t k = c - r.first;
  // Type 1 is a plain array of byte pairs: with first 0x4e00, code point 0x4e05 is entry 5, read
  // at byte 26.
  if (r.type == 1) {
    if (k >= r.count) return false;
    s->pos = s->base + 16 + k * 2;
    return stream_read_bytes(env, s, out, 2) != 0;
  }
  // Type 2 is sparse: an entry count at 16, then from 20 on four-byte entries of a 16-bit key and
  // two output bytes, sorted by key for the binary search. Keys are offsets from first, hence the
  // limit of 0xffff.
  if (r.type != 2 || k > 0xffff) return false;
  s->pos = s->base + 16;
  std::uint32_t m = stream_read_u32(env, s);
  std::uint32_t lo = 0;
  std::uint32_t hi = m;
  while (lo < hi && env->status != 0) {
    std::uint32_t mid = lo + (hi - lo) / 2;
    s->pos = s->base + 20 + mid * 4;
    std::uint16_t key = stream_read_u16(env, s);
    // Reading the key has left the stream at the entry's two output bytes, so they are read
    // without a new seek.
    if (key == k) return stream_read_bytes(env, s, out, 2) != 0;
    if (key < k) lo = mid + 1;
    else hi = mid;
  }
  return false;
}

int write_space(unsigned char* out) {
  out[0] = 0xa1;
  out[1] = 0xa1;
  return fe_kind_symbol;
}

}  // namespace

// Answers null for absent sections or an id that does not parse, as well as for a section not
// found. The caller frees the stream.
fe_stream* section_find_printed(tfe_env* env, section_set* sections, const char* printed) {
  if (sections == nullptr) return nullptr;
  fe_id id{};
  if (!id_parse(printed, std::strlen(printed), &id)) return nullptr;
  return section_find(env, sections, &id);
}

// Binary search, so low_trail_symbols must stay sorted by code point. 0 means the code point is
// not listed.
std::uint16_t gbk_low_trail_symbol(std::uint32_t c) {
  int lo = 0;
  int hi = static_cast<int>(sizeof(low_trail_symbols) / sizeof(low_trail_symbols[0]));
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (low_trail_symbols[mid].from == c) return low_trail_symbols[mid].to;
    if (low_trail_symbols[mid].from < c) lo = mid + 1;
    else hi = mid;
  }
  return 0;
}

// Digits and letters fill out[0] alone and symbols fill both bytes; for fe_kind_none out is left
// untouched.
int map_single_byte(std::uint32_t c, unsigned char* out) {
  if (c == '\t' || c == 0x0b || c == ' ') return write_space(out);
  if (c == '\n') {
    out[0] = 0xdc;
    out[1] = 0x87;
    return fe_kind_symbol;
  }
  // These are kept from the general rule at the end, which would give '$' the pair a3 a4, the yuan
  // sign in GB2312, and '~' the pair a3 fe, an overline. 0x80 stands for the euro sign here and
  // becomes a2 e3.
  if (c == '$' || c == '~' || c == 0x80) {
    out[0] = 0xa1;
    out[1] = c == '$' ? 0xe7 : c == '~' ? 0xab : 0xe3;
    if (c == 0x80) out[0] = 0xa2;
    return fe_kind_symbol;
  }
  // Tab, vertical tab and newline were answered above; the remaining control characters, carriage
  // return among them, give nothing.
  if (c < 0x20) return fe_kind_none;
  if (c >= '0' && c <= '9') {
    out[0] = static_cast<unsigned char>(c);
    return fe_kind_digit;
  }
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c > 0x80) {
    out[0] = static_cast<unsigned char>(c);
    return fe_kind_letter;
  }
  // Punctuation moves to the full-width row: '!' (0x21) becomes a3 a1.
  out[0] = 0xa3;
  out[1] = static_cast<unsigned char>(c | 0x80);
  return fe_kind_symbol;
}

fe_object* char_tables_create(tfe_env* env, section_set* sections, fe_listener** listeners) {
  auto* t = static_cast<char_tables*>(pool_alloc(env->pool, sizeof(char_tables)));
  if (t == nullptr) return nullptr;
  // Tables that are not found, or not reached after a failure, stay null, and table_lookup passes
  // over null streams.
  std::memset(t, 0, sizeof(*t));
  t->ops = tables_ops;
  t->sections = sections;
  t->listeners = listeners;
  for (int i = 0; i < 6 && env->status != 0; ++i) t->primary[i] = find_table(env, sections, primary_ids[i], &t->ranges[i]);
  for (int i = 0; i < 6 && env->status != 0; ++i)
    t->alternate[i] = find_table(env, sections, alternate_ids[i], &t->ranges[6 + i]);
  if (env->status != 0) t->general = find_table(env, sections, general_id, &t->ranges[12]);
  if (listeners != nullptr) listener_push(env, listeners, &tables_on_param, t);
  return reinterpret_cast<fe_object*>(t);
}

void char_tables_free(tfe_env* env, char_tables* t) {
  if (t == nullptr) return;
  // Goes first because the listener holds t as its data and must not be called once t is released.
  if (t->listeners != nullptr) listener_pop(env, t->listeners);
  stream_free(env, t->general);
  for (int i = 5; i >= 0; --i) stream_free(env, t->alternate[i]);
  for (int i = 5; i >= 0; --i) stream_free(env, t->primary[i]);
  pool_free(env->pool, t, sizeof(char_tables));
}

// out needs room for two bytes. A code point that no table holds becomes the a1 a1 space rather
// than an error; fe_kind_none is left for control characters and a failed env.
int map_code_point(tfe_env* env, char_tables* t, std::uint32_t c, unsigned char* out) {
  // Keeps the code point as it came in, before any of the substitutions below.
  t->last_code_point = c;
  if (t->taiwan_text != 0) {
    std::uint16_t r = lookup(taiwan_forms, 4, c);
    if (r != 0) c = r;
  }
  // Sends the euro sign through map_single_byte, which knows it as 0x80.
  if (c == 0x20ac) c = 0x80;
  if (c <= 0x80) return map_single_byte(c, out);
  if (std::uint16_t b = lookup(latin_letters, 31, c); b != 0) {
    out[0] = static_cast<unsigned char>(b);
    return fe_kind_letter;
  }
  // The ideographic zero is looked up as the ordinary hanzi for zero, so it comes out as that
  // character.
  if (c == 0x3007) c = 0x96f6;
  unsigned char d[2] = {0, 0};
  bool found = false;
  fe_stream* const* tables = t->alternative != 0 ? t->alternate : t->primary;
  const fe_code_range* ranges = t->alternative != 0 ? &t->ranges[6] : &t->ranges[0];
  for (int i = 0; i < 6 && !found; ++i) {
    found = table_lookup(env, tables[i], ranges[i], c, d);
    if (env->status == 0) return fe_kind_none;
  }
  if (!found) {
    // Applied only after the six tables have missed, so a form they hold themselves keeps its own
    // code.
    if (std::uint16_t r = lookup(compatibility, 26, c); r != 0) c = r;
    if (c > 0xffff) return write_space(out);
    found = table_lookup(env, t->general, t->ranges[12], c, d);
    if (env->status == 0) return fe_kind_none;
    if (!found) return write_space(out);
  }
  const unsigned d1 = d[0];
  const unsigned d2 = d[1];
  if (d1 == 0) return write_space(out);
  out[0] = d[0];
  out[1] = d[1];
  if (d1 >= 0xb0 && d1 <= 0xf7 && d2 > 0xa0) return fe_kind_hanzi;
  // Pairs with a low trail byte are hanzi unless the symbol list gives exactly this pair for c:
  // U+2550 with a8 54 is a symbol.
  if (d1 > 0x80 && d2 < 0x80) return gbk_low_trail_symbol(c) == ((d1 << 8) | d2) ? fe_kind_symbol : fe_kind_hanzi;
  if (d1 != 0xa3) return fe_kind_symbol;
  // Full-width digits and letters go back to ASCII by dropping the top bit: b5 becomes 0x35, '5',
  // and c1 becomes 'A'. out[1] still holds the table's byte, so callers must go by the kind.
  if (d2 >= 0xb0 && d2 <= 0xb9) {
    out[0] = static_cast<unsigned char>(d2 & 0x7f);
    return fe_kind_digit;
  }
  if ((d2 >= 0xc1 && d2 <= 0xda) || (d2 >= 0xe1 && d2 <= 0xfa)) {
    out[0] = static_cast<unsigned char>(d2 & 0x7f);
    return fe_kind_letter;
  }
  return fe_kind_symbol;
}
