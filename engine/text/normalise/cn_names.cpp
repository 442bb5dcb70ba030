// Name recognition over a segmented Chinese chunk: a trie of name patterns whose edges are role
// letters. A word follows an edge when the lexicon gives it that role with a weight, or when a
// built-in rule scores the letter from the word itself; the best complete pattern merges its words
// into one name word with the pattern's POS code and prosodic groups.
#include <cstring>

#include "engine/text/normalise/cn_analysis.h"
#include "engine/text/normalise/cn_lexicon.h"
#include "engine/text/normalise/cn_stage.h"
#include "engine/text/normalise/char_tables.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/phones.h"
#include "engine/text/normalise/resource.h"

const std::uint16_t cn_translit_chars[4] = {0xb6fb, 0xcbb9, 0xccd8, 0xbfa8};  // 尔 斯 特 卡

namespace {

constexpr int max_words = cn_max_syllables + 4;
constexpr int start_score = 178;
// Node reads per search: a tree visits each node at most once, but a trie whose children lead
// back to earlier nodes could branch without end; past this the pass stops for the chunk.
constexpr long visit_budget = 1L << 18;

std::uint32_t section_bytes(const fe_stream* s) {
  if (s->end != stream_unbounded) return s->end - s->base;
  return s->record->size > s->base ? s->record->size - s->base : 0;
}

struct role_record {
  std::uint8_t count;
  char roles[8];
  std::uint8_t weights[8];
};

// Word position p of a search: 0 the start record, 1..words the chunk's words, words + 1 the end
// record.
struct name_state {
  tfe_env* env;
  cn_models* m;
  cn_chunk* c;
  fe_stream* s;
  std::uint32_t size;
  int words;
  int start[max_words];  // first syllable of word p (1..words)
  int length[max_words];
  role_record roles[max_words];
  int origin;  // the word position the search started from
  int score;
  int x_depth;
  int best_score;
  std::uint32_t best_value;
  int best_x;
  long visits;
};

std::uint16_t gbk_of(const cn_chunk* c, int k) {
  const int at = c->syllables[k].text_offset;
  if (at + 1 >= c->text_length) return 0;
  return static_cast<std::uint16_t>((static_cast<unsigned char>(c->text[at]) << 8) |
                                    static_cast<unsigned char>(c->text[at + 1]));
}

bool same_text(const name_state& st, int p, int q) {
  if (p < 1 || q < 1 || p > st.words || q > st.words || st.length[p] != st.length[q]) return false;
  for (int j = 0; j < st.length[p]; ++j)
    if (gbk_of(st.c, st.start[p] + j) != gbk_of(st.c, st.start[q] + j)) return false;
  return true;
}

// The built-in score of a letter for word p; false when the edge is rejected.
bool builtin_score(name_state& st, int p, char letter, int* o) {
  if (p < 1 || p > st.words) return false;
  const int k = st.start[p];
  const int n = st.length[p];
  const cn_chunk* c = st.c;
  switch (letter) {
    case 'd':
    case 'm':
    case 'n': {
      if (n != 1 || c->word_id[k] == 0) return false;
      const int cost = c->cost[k];
      int v = cost > 230 ? 48 : cost >= 168 ? 41 : cost >= 139 ? 30 : cost >= 111 ? 12 : cost >= 84 ? -17 : cost >= 20 ? -56 : -90;
      if (letter != 'd') {
        cn_role_set r{};
        cn_lex_word_roles(st.env, st.m, c->word_id[k], &r);
        if (st.env->status == 0) return false;
        bool thirteen = false;
        for (int i = 0; i < r.count; ++i) thirteen = thirteen || r.roles[i] == 13;
        if (thirteen) v -= letter == 'm' ? 20 : 30;
      }
      *o = v;
      return true;
    }
    case 'o':
      if (n != 2) return false;
      *o = gbk_of(c, k) == gbk_of(c, k + 1) ? 0 : -27;
      return true;
    case 'q':
    case 'r': *o = 0; return true;
    case 's': *o = n == 1 ? 8 : 0; return true;
    default: return false;
  }
}

// Trie walk: `children` nodes from the stream position, for word p after word `previous`.
void name_search(name_state& st, int children, int previous, int p, int incoming) {
  tfe_env* env = st.env;
  fe_stream* s = st.s;
  for (int i = 0; i < children && env->status != 0; ++i) {
    if (++st.visits > visit_budget) return;
    const std::uint32_t at = s->pos - s->base;
    if (at + 4ull > st.size) {
      env->status = 0;
      return;
    }
    const std::uint32_t node = stream_read_u32(env, s);
    std::uint32_t value = 0;
    const bool terminal = (node & 0x8000u) != 0;
    if (terminal) value = stream_read_u32(env, s);
    if (env->status == 0) return;
    const std::uint32_t sibling = s->pos;
    const char letter = static_cast<char>(node & 0xff);
    const int count = static_cast<int>((node >> 8) & 0x7f);
    const std::uint32_t child = node >> 16;
    if (count > 0 && child + 4ull * count > st.size) {
      env->status = 0;  // children outside the section
      return;
    }
    // 1. The edge's score.
    int o = 0;
    bool taken = false;
    if (letter == 'n' && p >= 2 && p <= st.words && same_text(st, p, previous)) {
      o = 2 - incoming > 0 ? 2 - incoming : 0;
      taken = true;
    } else {
      const role_record& r = st.roles[p];
      for (int j = 0; j < r.count; ++j) {
        if (r.roles[j] != letter) continue;
        if (r.weights[j] == 0) break;  // listed without weight: rejected
        o = r.weights[j] - start_score;
        taken = true;
        break;
      }
      bool listed = false;
      for (int j = 0; j < r.count; ++j) listed = listed || r.roles[j] == letter;
      if (!taken && !listed) taken = builtin_score(st, p, letter, &o);
      if (env->status == 0) return;
    }
    if (!taken) continue;
    // 2. The first x on the path records its depth.
    const int depth = p - st.origin;
    const bool set_x = letter == 'x' && st.x_depth < 0;
    if (set_x) st.x_depth = depth;
    st.score += o;
    // 3. A complete pattern whose threshold lies below the score.
    if (terminal) {
      const int threshold = static_cast<int>(value & 0xffff);
      if (threshold < st.score) {
        int candidate = st.score - threshold;
        if (p > st.words) candidate += 35;
        else if (st.length[p] > 1) candidate += 7;
        if (candidate > st.best_score) {
          st.best_score = candidate;
          st.best_value = value;
          st.best_x = st.x_depth;
        }
      }
    }
    // 4. On to the next word.
    if (p <= st.words && count > 0) {
      s->pos = s->base + child;
      name_search(st, count, p, p + 1, o);
    }
    // 5. Back to the next sibling.
    s->pos = sibling;
    st.score -= o;
    if (set_x) st.x_depth = -1;
  }
}

void set_group(cn_chunk* c, int k, int n, int start_byte) {
  c->prosodic[k] = static_cast<std::int8_t>(start_byte);
  for (int j = 1; j < n; ++j) c->prosodic[k + j] = static_cast<std::int8_t>(-j);
}

void group(cn_chunk* c, int k, int n, int pos, int start_byte) {
  set_group(c, k, n, start_byte);
  c->syllables[k].pos = static_cast<std::uint8_t>(pos);
}

// Groups a run of n one-syllable words from syllable k.
void group_singles(cn_chunk* c, int k, int n, int pos) {
  if (n <= 4) {
    group(c, k, n, pos, n == 4 ? 0x24 : n);
    return;
  }
  while (n > 6) {
    group(c, k, 2, pos, 2);
    k += 2;
    n -= 2;
  }
  auto translit = [&](int j, int chars) {
    const std::uint16_t ch = gbk_of(c, j);
    for (int i = 0; i < chars; ++i)
      if (cn_translit_chars[i] == ch) return true;
    return false;
  };
  int sizes[3] = {0, 0, 0};
  int parts = 0;
  if (n == 5) {
    if (translit(k + 2, 3)) sizes[0] = 2, sizes[1] = 3;
    else sizes[0] = 3, sizes[1] = 2;
    parts = 2;
  } else if (n == 6) {
    if (translit(k + 2, 4)) sizes[0] = sizes[1] = sizes[2] = 2, parts = 3;
    else sizes[0] = sizes[1] = 3, parts = 2;
  } else {
    sizes[0] = sizes[1] = 2, parts = 2;
  }
  for (int i = 0; i < parts; ++i) {
    group(c, k, sizes[i], pos, sizes[i]);
    k += sizes[i];
  }
}

void apply_name(name_state& st, int a) {
  cn_chunk* c = st.c;
  const std::uint32_t v = st.best_value;
  int skip = static_cast<int>((v >> 24) & 0x0f) - 1;
  if (skip < 0) skip = 0;
  const int first = a + skip;
  const int count = static_cast<int>((v >> 28) & 0x0f);
  const int pos = static_cast<int>((v >> 16) & 0xff);
  if (first < 1 || count < 1 || first + count - 1 > st.words) return;
  const int last = first + count - 1;
  // 2. A surname at the x position takes its surname reading.
  if (st.m->mode != 4 && pos == 20 && st.best_x >= 0) {
    const int p = a + st.best_x;
    if (p >= 1 && p <= st.words && st.length[p] == 1) {
      cn_syllable& y = c->syllables[st.start[p]];
      const std::uint16_t code = cn_surname_reading(gbk_of(c, st.start[p]));
      if (code != 0xffff) {
        const bool user = (y.flags & cn_flag_user_reading) != 0 && (y.flags & cn_flag_rule_read) == 0;
        if (!user) {
          y.code = code;
          y.tone = pinyin_tone_byte(code & 0xf);
        } else if ((y.flags & cn_flag_user_form) != 0 && (y.code >> 4) == (code >> 4)) {
          y.code = code;
          y.tone = pinyin_tone_byte(code & 0xf);
        }
      }
    }
  }
  // 3-5. POS and groups.
  const int k0 = st.start[first];
  int h = 0;
  for (int p = first; p <= last; ++p) h += st.length[p];
  c->syllables[k0].pos = static_cast<std::uint8_t>(pos);
  if (h <= 4) {
    int b = h;
    if (h == 3 && count == 2 && st.length[first] == 1) b = 0x13;
    if (h == 4) b = count == 2 && st.length[first] == 1 ? 0x14 : 0x24;
    set_group(c, k0, h, b);
  } else {
    int stop = last + 1;
    bool grouped = true;
    if (count >= 2 && st.length[last] == 1 && st.length[last - 1] > 1) {
      cn_extend_word(st.start[last - 1], c);
      c->syllables[st.start[last - 1]].pos = static_cast<std::uint8_t>(pos);
      stop = last - 1;
      grouped = stop > first;
    }
    int p = first;
    if (grouped && stop - first >= 2 && st.length[first] == 1 && st.length[first + 1] == 2) {
      group(c, k0, 3, pos, 3);
      p = first + 2;
    }
    while (grouped && p < stop) {
      if (st.length[p] > 1) {
        group(c, st.start[p], st.length[p], pos, st.length[p] == 4 ? 0x24 : st.length[p]);
        ++p;
        continue;
      }
      int q = p;
      while (q < stop && st.length[q] == 1) ++q;
      group_singles(c, st.start[p], q - p, pos);
      p = q;
    }
  }
  // 6. One word of h syllables without a word id.
  c->word_length[k0] = static_cast<std::int8_t>(h);
  for (int j = 1; j < h; ++j) {
    c->word_length[k0 + j] = static_cast<std::int8_t>(-j);
    c->word_id[k0 + j] = 0;
  }
  c->word_id[k0] = 0;
}

// Word positions from syllable `first`, with their lexicon roles.
void list_words(name_state& st, int first) {
  cn_chunk* c = st.c;
  st.words = 0;
  for (int k = first; k < c->syllable_count && st.words < max_words - 2;) {
    const int n = c->word_length[k] > 0 && k + c->word_length[k] <= c->syllable_count ? c->word_length[k] : 1;
    const int p = ++st.words;
    st.start[p] = k;
    st.length[p] = n;
    role_record& r = st.roles[p];
    std::memset(&r, 0, sizeof r);
    if ((c->syllables[k].kind == 1 || c->syllables[k].kind == 11) && c->word_id[k] != 0) {
      cn_role_set set{};
      cn_lex_word_roles(st.env, st.m, c->word_id[k], &set);
      if (st.env->status == 0) return;
      r.count = set.count > 8 ? 8 : set.count;
      std::memcpy(r.roles, set.roles, r.count);
      std::memcpy(r.weights, set.weights, r.count);
    }
    k += n;
  }
  role_record& head = st.roles[0];
  std::memset(&head, 0, sizeof head);
  head.count = 2, head.roles[0] = 'q', head.roles[1] = 'r', head.weights[0] = head.weights[1] = 183;
  role_record& tail = st.roles[st.words + 1];
  std::memset(&tail, 0, sizeof tail);
  tail.count = 2, tail.roles[0] = 'k', tail.roles[1] = 's', tail.weights[0] = 224, tail.weights[1] = 178;
  st.start[0] = first - 1;
  st.length[0] = 0;
  st.start[st.words + 1] = c->syllable_count;
  st.length[st.words + 1] = 0;
}

// Word indices follow the word-length bytes from the first syllable on.
void renumber(cn_chunk* c, int first) {
  int word = first > 1 ? c->syllables[first - 1].word + 1 : 0;
  for (int k = first; k < c->syllable_count; ++k) {
    if (k > first && c->word_length[k] > 0) ++word;
    c->syllables[k].word = static_cast<std::uint8_t>(word);
  }
  c->word_count = word + 1;
}

}  // namespace

void cn_names_load(tfe_env* env, cn_models* m, section_set* sections) {
  m->names = nullptr;
  m->name_root_children = 0;
  if (sections == nullptr) return;
  fe_stream* s = section_find_printed(env, sections, "{41005f49-a9e2-4d7f-83e6-b916278a1114}");
  if (s == nullptr || env->status == 0) return;
  s->pos = s->base;
  stream_read_u16(env, s);
  const std::uint16_t root = stream_read_u16(env, s);
  if (env->status == 0) {
    stream_free(env, s);
    return;
  }
  m->names = s;
  m->name_root_children = root;
}

void cn_names_unload(tfe_env* env, cn_models* m) {
  if (m->names != nullptr) stream_free(env, m->names);
  m->names = nullptr;
}

void cn_extend_word(int k, cn_chunk* c) {
  if (k < 1 || k >= c->syllable_count) return;
  const int start = c->prosodic[k] > 0 ? c->prosodic[k] : 1;
  const int n = c->word_length[k] > 0 ? c->word_length[k] : start & 0x0f;
  if (n < 2 || n > 4 || k + n >= c->syllable_count) return;
  if (n == 2) set_group(c, k, 3, 3);
  else if (n == 3) set_group(c, k, 4, 0x24);
  else if (start == 0x24) set_group(c, k, 2, 2), set_group(c, k + 2, 3, 3);
  else set_group(c, k, 3, 3), set_group(c, k + 3, 2, 2);
}

void cn_find_names(tfe_env* env, cn_models* m, cn_chunk* c, int first) {
  if (env->status == 0 || m->names == nullptr || first < 1 || first >= c->syllable_count) return;
  static_assert(sizeof(name_state) < 16384, "the search state stays small");
  name_state st{};
  st.env = env;
  st.m = m;
  st.c = c;
  st.s = m->names;
  st.size = section_bytes(m->names);
  list_words(st, first);
  if (env->status == 0 || st.words == 0) return;
  // The first search starts at the start record; then one from every word.
  for (int a = 0; a <= st.words && env->status != 0; ++a) {
    st.origin = a;
    st.score = start_score;
    st.best_score = 0;
    st.best_value = 0;
    st.best_x = -1;
    st.x_depth = -1;
    st.visits = 0;
    st.s->pos = st.s->base + 4;
    name_search(st, m->name_root_children, a > 0 ? a - 1 : 0, a, 0);
    if (env->status == 0 || st.visits > visit_budget) return;
    if (st.best_value != 0) {
      const int resume = st.start[a];
      apply_name(st, a);
      renumber(c, first);
      // The merged words: list them again and go on after the search's word.
      list_words(st, first);
      if (env->status == 0) return;
      int next = 0;
      while (next < st.words && st.start[next + 1] <= resume) ++next;
      a = next;
    }
  }
}
