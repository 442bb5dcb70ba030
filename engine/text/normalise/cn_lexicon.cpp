#include "engine/text/normalise/cn_lexicon.h"

#include <cstring>

#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/phones.h"
#include "engine/text/normalise/resource.h"

namespace {

const fe_id cantonese_marker = {0xa728d074, 0x3612, 0x406f, {0x82, 0x77, 0x13, 0x4c, 0xeb, 0x5e, 0x40, 0x89}};
const fe_id mandarin_lexicon = {0x1dae236a, 0x73c2, 0x45d3, {0xbb, 0x04, 0xa7, 0x80, 0x11, 0x6b, 0xcd, 0xad}};
const fe_id cantonese_lexicon = {0xdebed807, 0xb753, 0x401d, {0x87, 0x42, 0xa2, 0xa8, 0xd3, 0xc6, 0x3b, 0x0c}};
const fe_id word_table_id = {0x4c7f5471, 0x07f7, 0x4478, {0xa0, 0x06, 0x72, 0x5c, 0x3f, 0xdd, 0xa2, 0x9d}};
const fe_id word_data_id = {0x783b19ff, 0xf760, 0x4400, {0xa2, 0x2b, 0xb3, 0x75, 0xcd, 0xd8, 0x6d, 0xe1}};

constexpr int index_entries = 6840;
constexpr int max_list_words = 0xfff;

const char pos_letters[20] = {'a', 'c', 'd', 'f', 'm', 'n', '|', 'p', 'q', 's',
                              't', 'u', 'v', 'h', 'k', 'o', 'r', 'R', 'y', '}'};

std::uint32_t section_size(const fe_stream* s) {
  if (s->end != stream_unbounded) return s->end - s->base;
  return s->record->size > s->base ? s->record->size - s->base : 0;
}

bool seek(tfe_env* env, cn_models* m, std::uint64_t offset, std::uint64_t bytes) {
  if (env->status == 0 || m->lexicon == nullptr || offset + bytes > m->lexicon_size) {
    env->status = 0;
    return false;
  }
  m->lexicon->pos = m->lexicon->base + static_cast<std::uint32_t>(offset);
  return true;
}

bool read_words(tfe_env* env, cn_models* m, std::uint64_t offset, std::uint16_t* out, int count) {
  if (count <= 0) return true;
  if (!seek(env, m, offset, 2ull * static_cast<unsigned>(count))) return false;
  auto* bytes = reinterpret_cast<unsigned char*>(out);
  if (stream_read_bytes(env, m->lexicon, bytes, 2u * static_cast<unsigned>(count)) == 0) return false;
  for (int i = 0; i < count; ++i)
    out[i] = static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return env->status != 0;
}

std::uint16_t char_code(const char* text) {
  return static_cast<std::uint16_t>((static_cast<unsigned char>(text[0]) << 8) | static_cast<unsigned char>(text[1]));
}

// The letters of POS string `index` (at most 8, stopping at a zero byte).
int pos_string(tfe_env* env, cn_models* m, int index, char* letters) {
  std::uint16_t count = 0;
  if (!read_words(env, m, m->pos_table, &count, 1) || index >= count) return 0;
  std::uint16_t offset = 0;
  if (!read_words(env, m, m->pos_table + 2ull + 2ull * static_cast<unsigned>(index), &offset, 1)) return 0;
  const std::uint64_t at = static_cast<std::uint64_t>(m->pos_table) + offset;
  std::uint64_t n = 8;
  if (at + n > m->lexicon_size) n = at < m->lexicon_size ? m->lexicon_size - at : 0;
  if (n == 0 || !seek(env, m, at, n)) return 0;
  char bytes[8] = {};
  if (stream_read_bytes(env, m->lexicon, bytes, static_cast<std::uint32_t>(n)) == 0) return 0;
  int k = 0;
  while (k < static_cast<int>(n) && bytes[k] != 0) {
    letters[k] = bytes[k];
    ++k;
  }
  return k;
}

// The parsed start of a character record.
struct char_record {
  std::uint32_t offset;
  std::uint16_t header;
  std::uint32_t readings;  // offset of the first reading code
  std::uint16_t reading_count;
  std::uint32_t lists;     // offset of the two-character list
  int sizes[3];            // list sizes (words) for 2, 3 and 4 characters
};

bool parse_record(tfe_env* env, cn_models* m, std::uint32_t offset, char_record* r) {
  r->offset = offset;
  std::uint16_t w[12] = {};
  std::uint64_t avail = m->lexicon_size > offset ? (m->lexicon_size - offset) / 2 : 0;
  const int load = avail < 12 ? static_cast<int>(avail) : 12;
  if (load < 2 || !read_words(env, m, offset, w, load)) {
    env->status = 0;
    return false;
  }
  int at = 0;
  r->header = w[at++];
  int pos_index = (r->header >> 8) & 0x0f;
  char letters[8];
  if (pos_index == 15) {
    if (at >= load) return env->status = 0, false;
    pos_index = 15 + (w[at++] & 0x7f);
  }
  const int pos_letters_n = pos_string(env, m, pos_index, letters);
  if (env->status == 0) return false;
  if (pos_letters_n >= 3) at += (pos_letters_n - 1) / 2;
  std::uint64_t next = offset + 2ull * static_cast<unsigned>(at);
  std::uint16_t role = 0;
  if (!read_words(env, m, next, &role, 1)) return false;
  next += 2;
  const int role_index = role & 0xff;
  if (role_index != 0) {
    std::uint16_t role_offset = 0;
    if (!read_words(env, m, m->role_table + 2ull * static_cast<unsigned>(role_index), &role_offset, 1)) return false;
    const std::uint64_t at_role = static_cast<std::uint64_t>(m->role_table) + role_offset;
    if (!seek(env, m, at_role, 9)) return false;
    char role_string[9] = {};
    if (stream_read_bytes(env, m->lexicon, role_string, 9) == 0) return false;
    int roles = 0;
    while (roles < 8 && role_string[1 + roles] != 0) ++roles;
    next += 2ull * static_cast<unsigned>((roles + 1) / 2);
  }
  const int kind = role >> 14;
  const int low = (role >> 8) & 0x3f;
  r->sizes[0] = r->sizes[1] = r->sizes[2] = 0;
  if (kind == 0) {
    r->sizes[0] = low;
  } else if (kind == 1) {
    std::uint16_t s = 0;
    if (!read_words(env, m, next, &s, 1)) return false;
    next += 2;
    r->sizes[0] = s & 0xff;
    r->sizes[1] = low;
    r->sizes[2] = s >> 8;
  } else {
    std::uint16_t s[2] = {};
    if (!read_words(env, m, next, s, 2)) return false;
    next += 4;
    r->sizes[0] = s[0] & 0xfff;
    r->sizes[1] = low | ((s[0] >> 8) & 0xf0) | ((s[1] >> 4) & 0xf00);
    r->sizes[2] = s[1] & 0xfff;
  }
  if (!read_words(env, m, next, &r->reading_count, 1)) return false;
  r->readings = static_cast<std::uint32_t>(next + 2);
  r->lists = r->readings + 2u * r->reading_count;
  const std::uint64_t end = static_cast<std::uint64_t>(r->lists) + 2ull * (r->sizes[0] + r->sizes[1] + r->sizes[2]);
  if (end > m->lexicon_size) {
    env->status = 0;
    return false;
  }
  return true;
}

void clear_result(cn_lex_result* r) {
  r->ids[0] = r->ids[1] = r->ids[2] = r->ids[3] = 0;
}

// The lookup over lengths first..last (2..4) after the one-character word.
void lookup(tfe_env* env, cn_models* m, const char* text, int first, int last, cn_lex_result* result) {
  clear_result(result);
  if (m->lexicon == nullptr || text == nullptr || last < 1) return;
  const auto lead = static_cast<unsigned char>(text[0]);
  const auto trail = static_cast<unsigned char>(text[1]);
  if (lead < 0xb0 || lead > 0xf7 || trail < 0xa1) return;
  const int entry_number = (trail - 0xa1) * 72 + (lead - 0xb0);
  if (entry_number >= index_entries) return;
  std::uint32_t entry = 0;
  if (!seek(env, m, 8ull + 4ull * static_cast<unsigned>(entry_number), 4)) return;
  entry = stream_read_u32(env, m->lexicon);
  if (env->status == 0) return;
  result->found = 1;
  if (entry & 0x80000000u) {
    result->ids[0] = (entry >> 1) & 0x3fffffffu;
    result->cost[0] = 1;
    result->structure[0] = 1;
    result->reading1[0] = 0;
    result->default_reading = 0;
    result->value = 0;
    // The one-character record behind the id still carries the readings.
    char_record r{};
    if (parse_record(env, m, (result->ids[0] & 0xffffffu) * 2, &r)) result->readings = r.readings;
    return;
  }
  if (entry == 0) {
    result->found = 0;
    return;
  }
  char_record r{};
  if (!parse_record(env, m, entry, &r)) return;
  result->ids[0] = (entry | 0x2000000u) >> 1;
  result->cost[0] = static_cast<std::uint8_t>(r.header & 0xff);
  result->structure[0] = 1;
  result->readings = r.readings;
  result->value = static_cast<std::uint8_t>((r.header >> 12) & 7);
  result->default_reading = static_cast<std::uint8_t>((r.header >> 15) & 1);
  result->reading1[0] = result->default_reading;
  const bool indices = (r.header & 0x2000) != 0;
  std::uint32_t list = r.lists;
  std::uint16_t words[max_list_words + 1];
  for (int length = 2; length <= 4; ++length) {
    const int size = r.sizes[length - 2];
    const std::uint32_t this_list = list;
    list += 2u * static_cast<unsigned>(size);
    if (length < first) continue;
    if (length > last) break;
    if (size == 0 || !read_words(env, m, this_list, words, size)) {
      if (env->status == 0) return;
      continue;
    }
    const int at = cn_lex_find_entry(words, text, length, size);
    if (at < 0) continue;
    const std::uint16_t header = words[at];
    result->ids[length - 1] =
        (static_cast<std::uint32_t>(length) << 24) | ((this_list + 2u * static_cast<unsigned>(at)) / 2);
    result->cost[length - 1] = static_cast<std::uint8_t>(length == 2 ? header & 0xff : header & 0x3f);
    const int code = (header >> 6) & 3;
    if (length == 2) result->structure[1] = 2;
    else if (length == 3) result->structure[2] = static_cast<std::uint8_t>(3 | code << 4);
    else result->structure[3] = static_cast<std::uint8_t>(code == 3 ? 0x44 : (4 | code << 4));
    int extra = at + length;  // past the header and the characters
    if (((header >> 8) & 0x0f) == 15) ++extra;
    std::uint16_t reading_word = 0;
    if (indices && extra < size) reading_word = words[extra];
    std::uint8_t* out = length == 2 ? result->reading2 : length == 3 ? result->reading3 : result->reading4;
    for (int s = 0; s < length; ++s) {
      const int shift = length == 2 ? 8 + 3 * s : 3 * s;
      out[s] = indices ? static_cast<std::uint8_t>((reading_word >> shift) & 7) : 0;
    }
    if (!indices) out[0] = result->default_reading;
  }
}

}  // namespace

std::uint8_t pos_from_letter(std::uint8_t letter) {
  for (int i = 0; i < 20; ++i)
    if (pos_letters[i] == static_cast<char>(letter)) return static_cast<std::uint8_t>(i + 1);
  return 6;
}

std::uint8_t pos_to_letter(std::uint8_t code) {
  return code >= 1 && code <= 20 ? static_cast<std::uint8_t>(pos_letters[code - 1]) : 0;
}

std::uint8_t pos_from_code_letter(std::uint8_t letter) {
  for (int i = 0; i < 20; ++i)
    if (pos_letters[i] == static_cast<char>(letter)) return static_cast<std::uint8_t>(i + 1);
  return 0;
}

void cn_lex_load(tfe_env* env, cn_models* m, section_set* sections, const fe_id* language) {
  m->mode = 1;
  m->lexicon = nullptr;
  m->lexicon_size = 0;
  m->pos_table = m->role_table = 0;
  if (sections == nullptr) return;
  if (language != nullptr) {
    if (section_set* own = section_find_all(env, sections, language); own != nullptr) {
      if (fe_stream* marker = section_find(env, own, &cantonese_marker); marker != nullptr) {
        m->mode = 4;
        stream_free(env, marker);
      }
      section_set_free(env, own);
    }
  }
  if (env->status == 0) return;
  m->lexicon = section_find(env, sections, m->mode == 4 ? &cantonese_lexicon : &mandarin_lexicon);
  if (m->lexicon == nullptr) return;
  m->lexicon_size = section_size(m->lexicon);
  if (!seek(env, m, 0, 8)) return;
  m->pos_table = stream_read_u32(env, m->lexicon);
  m->role_table = stream_read_u32(env, m->lexicon);
}

void cn_lex_unload(tfe_env* env, cn_models* m) {
  if (m->lexicon != nullptr) stream_free(env, m->lexicon);
  m->lexicon = nullptr;
}

void cn_lex_load_word_sections(tfe_env* env, cn_models* m, section_set* sections) {
  m->word_table = m->word_data = nullptr;
  if (sections == nullptr) return;
  m->word_table = section_find(env, sections, &word_table_id);
  if (m->word_table != nullptr) {
    m->word_table->pos = m->word_table->base;
    const std::uint32_t n = stream_read_u32(env, m->word_table);
    m->word_table_start = m->word_table->base + 4;
    m->word_table_end = m->word_table_start + 4 * n;
    if (static_cast<std::uint64_t>(n) * 4 + 4 > section_size(m->word_table)) env->status = 0;
  }
  if (env->status != 0) m->word_data = section_find(env, sections, &word_data_id);
}

void cn_lex_unload_word_sections(tfe_env* env, cn_models* m) {
  if (m->word_data != nullptr) stream_free(env, m->word_data);
  if (m->word_table != nullptr) stream_free(env, m->word_table);
  m->word_data = m->word_table = nullptr;
}

void cn_lex_lookup(tfe_env* env, cn_models* m, const char* text, int max_length, cn_lex_result* result) {
  if (max_length > 4) max_length = 4;
  lookup(env, m, text, 2, max_length, result);
}

void cn_lex_lookup_len(tfe_env* env, cn_models* m, const char* text, int length, cn_lex_result* result) {
  if (length > 4) length = 4;
  lookup(env, m, text, length, length, result);
}

int cn_lex_find_entry(const std::uint16_t* list, const char* text, int length, int size) {
  if (list == nullptr || size <= 0 || length < 2) return -1;
  // Compares the text's characters 2..length with the entry at h: <0, 0 or >0.
  auto compare = [&](int h) {
    for (int k = 1; k < length; ++k) {
      if (h + k >= size) return 1;
      const std::uint16_t want = char_code(text + 2 * k);
      const std::uint16_t have = list[h + k];
      if (want != have) return want < have ? -1 : 1;
    }
    return 0;
  };
  if (size < 8 * length) {
    for (int h = 0; h < size; ++h) {
      if (list[h] & 0x8000) continue;
      if (compare(h) == 0) return h;
    }
    return -1;
  }
  int lo = 0;
  int hi = size;
  while (lo < hi && (list[lo] & 0x8000)) ++lo;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    int h = mid;
    while (h > lo && (list[h] & 0x8000)) --h;
    const int c = compare(h);
    if (c == 0) return h;
    if (c < 0) {
      hi = h;
    } else {
      int next = h + 1;
      while (next < hi && (list[next] & 0x8000)) ++next;
      lo = next;
    }
  }
  return -1;
}

void cn_lex_word_pos(tfe_env* env, cn_models* m, std::uint32_t id, cn_pos_set* out) {
  out->count = 1;
  out->codes[0] = 6;
  out->weights[0] = 0;
  if (m->lexicon == nullptr || id < 0x1000000u || id > 0x4ffffffu) return;
  const int syllables = static_cast<int>(id >> 24);
  const std::uint64_t record = 2ull * (id & 0xffffffu);
  std::uint16_t header = 0;
  if (!read_words(env, m, record, &header, 1)) return;
  int index = (header >> 8) & 0x0f;
  std::uint16_t extension = 0;
  if (index == 15) {
    if (!read_words(env, m, record + 2ull * static_cast<unsigned>(syllables), &extension, 1)) return;
    index = 15 + (extension & 0x7f);
  }
  char letters[8];
  const int n = pos_string(env, m, index, letters);
  if (env->status == 0 || n == 0) return;
  const int count = n > 7 ? 7 : n;
  out->count = static_cast<std::uint8_t>(count);
  for (int i = 0; i < count; ++i) out->codes[i] = pos_from_letter(static_cast<std::uint8_t>(letters[i]));
  const std::uint8_t second = static_cast<std::uint8_t>(index >= 15 ? (extension >> 7) & 0xff : header >> 8);
  std::memset(out->weights, 0, sizeof out->weights);
  if (count == 1) out->weights[0] = index < 15 ? 1 : 0;
  else out->weights[1] = second;
}

void cn_lex_word_roles(tfe_env* env, cn_models* m, std::uint32_t id, cn_role_set* out) {
  out->count = 0;
  if (m->lexicon == nullptr || id < 0x1000000u || id > 0x4ffffffu) return;
  // Words carry no role strings in this lexicon unless the character header asks for them; the
  // lexicon this project writes has none, so only a one-character record's role word is read.
  const int syllables = static_cast<int>(id >> 24);
  if (syllables != 1) return;
  const std::uint64_t record = 2ull * (id & 0xffffffu);
  char_record r{};
  if (!parse_record(env, m, static_cast<std::uint32_t>(record), &r)) return;
  std::uint16_t w[12] = {};
  std::uint64_t avail = (m->lexicon_size - record) / 2;
  const int load = avail < 12 ? static_cast<int>(avail) : 12;
  if (!read_words(env, m, record, w, load)) return;
  int at = 1;
  if (((w[0] >> 8) & 0x0f) == 15) ++at;
  char letters[8];
  const int pos_n = pos_string(env, m, ((w[0] >> 8) & 0x0f) == 15 ? 15 + (w[1] & 0x7f) : (w[0] >> 8) & 0x0f, letters);
  if (pos_n >= 3) at += (pos_n - 1) / 2;
  if (at >= load) return;
  const int role_index = w[at] & 0xff;
  if (role_index == 0) return;
  std::uint16_t role_offset = 0;
  if (!read_words(env, m, m->role_table + 2ull * static_cast<unsigned>(role_index), &role_offset, 1)) return;
  if (!seek(env, m, static_cast<std::uint64_t>(m->role_table) + role_offset, 9)) return;
  char s[9] = {};
  if (stream_read_bytes(env, m->lexicon, s, 9) == 0) return;
  int n = 0;
  while (n < 8 && s[1 + n] != 0) {
    out->roles[n] = s[1 + n];
    ++n;
  }
  out->count = static_cast<std::uint8_t>(n);
  std::memset(out->weights, 0, sizeof out->weights);
  for (int i = 0; i < n && at + 1 + i / 2 < load; ++i)
    out->weights[i] = static_cast<std::uint8_t>((w[at + 1 + i / 2] >> (8 * (i % 2))) & 0xff);
}

std::uint16_t cn_lex_char_reading(tfe_env* env, cn_models* m, std::uint32_t readings, int index, std::uint8_t* initial,
                                  std::uint8_t* final_, std::uint8_t* tone) {
  std::uint16_t code = 0;
  if (m->lexicon == nullptr || !read_words(env, m, readings + 2ull * static_cast<unsigned>(index & 0xff), &code, 1))
    return 0;
  std::uint8_t i = 0, f = 0, t = 0;
  if (m->mode == 4) jyutping_split(code, &i, &f, &t);
  else pinyin_split(code, &i, &f, &t);
  if (initial != nullptr) *initial = i;
  if (final_ != nullptr) *final_ = f;
  if (tone != nullptr) *tone = t;
  return code;
}
