/*
 * Regroups the words of a Chinese run into prosodic words by matching them against a grammar tree
 * read from a resource section. The run is first copied into records with an edge record at either
 * end. From each record but the last, a depth-first search adds up scores and keeps the best rule,
 * which is applied before the search starts from the next record. A later rule therefore sees some
 * effects of earlier ones and may overwrite their groups. The working state lives in a heap block
 * that is released at the end, also after a failure.
 */
#include "engine/text/txtfe/cn_grammar.h"

#include "engine/framework/log.h"
#include "engine/text/txtfe/cn_lexicon.h"
#include "engine/text/txtfe/cn_poly.h"

namespace txtfe {

const fe_id fe_cn_grammar_id = {0x41005f49, 0xa9e2, 0x4d7f, {0x83, 0xe6, 0xb9, 0x16, 0x27, 0x8a, 0x11, 0x14}};

namespace {

constexpr int max_words = fe_cn_max_syllables + 2;  // the run's words and the two edge records
// Limits the entries tried from one starting record. Once it is passed, each level of the
// recursion stops at its next entry.
constexpr int step_budget = 20000;
constexpr int start_score = 178;
constexpr char five_marks[][3] = {"\xb6\xfb", "\xcb\xb9", "\xcc\xd8", "\xbf\xa8"};  // 尔 斯 特 卡

struct word_record {
  fe_cn_letters letters;
  std::uint8_t first;   // first syllable (edge records: none)
  std::uint8_t length;  // syllables (edge records 0)
  std::uint8_t edge;    // 1 start, 2 end
};

// The records and their count last for the whole run, while the best, score, depth, step and name
// fields are reset for each starting record.
struct gram_state {
  word_record words[max_words];
  int count;  // records, the start record at 0, the end record last
  std::int32_t best;
  std::uint32_t best_rule;
  int best_name;
  std::int32_t score;
  int depth;
  int steps;
  int name;
  // The search stops at depth 16, which keeps its writes inside this array.
  int path[16];  // record index at each depth
  fe_cn_res* res;
  fe_cn_phrase* phrase;
};

// The start (edge 1) and end (edge 2) records: two letters, each with the score 0.
void edge_record(word_record* r, std::uint8_t edge, char a, char b) {
  r->edge = edge;
  r->letters.count = 2;
  r->letters.letters[0] = a;
  r->letters.letters[1] = b;
  // letter_score subtracts 178 from a stored score, so 178 is the neutral value.
  r->letters.scores[0] = r->letters.scores[1] = 178;
}

bool rd(fe_context* c, fe_cn_res* res, std::uint32_t at, void* out, std::uint32_t n) {
  return fe_read_at(res->grammar, c, at, out, n) != 0 && c->status != 0;
}

const std::uint8_t* text_of(const gram_state* st, const word_record& w) {
  // Only meaningful for word records; edge records have no syllable of their own.
  return st->phrase->t.text + st->phrase->a.syll[w.first].text_offset;
}

// Turns a word cost into a score by bands: 231 and up gives 48, 168 to 230 gives 41, 84 to 110
// gives -17, 20 to 83 gives -56 and less than 20 gives -90.
int cost_score(std::uint8_t c) {
  if (c > 230) return 48;
  if (c >= 168) return 41;
  if (c >= 139) return 30;
  if (c > 110) return 12;
  if (c >= 84) return -17;
  if (c < 20) return -90;
  return -56;
}

// The score of letter g against record i; false when it does not match.
bool letter_score(fe_context* c, gram_state* st, char g, int i, std::int32_t added_before, std::int32_t* out) {
  const word_record& w = st->words[i];
  const fe_cn_analysis& a = st->phrase->a;
  // A word that repeats the one before it matches 'n' whatever its own letters are. Its score
  // lifts the pair to 2 when the first word scored less: after -27 it adds 29, after 12 it adds 0.
  if (g == 'n' && i > 0 && w.edge == 0 && st->words[i - 1].edge == 0 && st->words[i - 1].length == w.length &&
      fe_memcmp(text_of(st, w), 2u * w.length, text_of(st, st->words[i - 1])) == 0) {
    *out = 2 - added_before < 0 ? 0 : 2 - added_before;
    return true;
  }
  for (int k = 0; k < w.letters.count; ++k)
    if (w.letters.letters[k] == g) {
      // A stored score of 0 rules the letter out, and the general cases below are not tried
      // either.
      if (w.letters.scores[k] == 0) return false;
      *out = w.letters.scores[k] - 178;
      return true;
    }
  if (i >= st->count) return false;
  switch (g) {
    case 'd':
    case 'm':
    case 'n': {
      // These letters accept single characters that have a lexicon entry. gram_apply clears the
      // entry of a group's first syllable, so that syllable no longer matches here afterwards.
      if (w.edge != 0 || w.length != 1 || a.entry[w.first] == 0) return false;
      std::int32_t s = cost_score(a.word_cost[w.first]);
      if (g != 'd') {
        fe_cn_candidates cand;
        fe_cn_entry_pos(a.entry[w.first], &cand, c, st->res);
        if (c->status == 0) return false;
        // Tag 13 among the word's candidates lowers the score by 20 for 'm' and 10 for 'n'; 'd'
        // does not look at the tags.
        for (int k = 0; k < cand.count; ++k)
          if (cand.tags[k] == 13) {
            s -= g == 'm' ? 20 : 10;
            break;
          }
      }
      *out = s;
      return true;
    }
    case 'o': {
      if (w.edge != 0 || w.length != 2) return false;
      // Compares the two characters byte by byte: a doubled character costs nothing, any other
      // pair 27.
      const std::uint8_t* t = text_of(st, w);
      *out = t[0] == t[2] && t[1] == t[3] ? 0 : -27;
      return true;
    }
    case 'q':
    case 'r':
      *out = 0;
      return true;
    case 's':
      *out = w.edge == 0 && w.length == 1 ? 8 : 0;
      return true;
    case 'x':
      if (w.edge != 0) return false;
      *out = 0;
      return true;
    default:
      return false;
  }
}

// Tries each entry of one grammar list against the record at `index` and goes on with the entry's
// children at the next record, so a path always covers neighbouring records. `added` is the score
// the record before received, needed for repeated words. Score and name are put back after each
// entry.
void gram_search(fe_context* c, gram_state* st, std::uint32_t list, int children, int index, std::int32_t added) {
  if (c->status == 0 || st->depth >= 16 || index >= st->count) return;
  st->path[st->depth] = index;
  ++st->depth;
  for (int e = 0; e < children && c->status != 0; ++e) {
    if (++st->steps > step_budget) break;
    std::uint8_t b[4];
    if (!rd(c, st->res, list + 4u * static_cast<std::uint32_t>(e), b, 4)) break;
    const char g = static_cast<char>(b[0]);
    const int count = b[1] & 0x7f;
    const bool result = (b[1] & 0x80) != 0;
    std::uint32_t child = static_cast<std::uint32_t>(b[2] | b[3] << 8);
    std::int32_t u = 0;
    if (!letter_score(c, st, g, index, added, &u)) continue;
    const int saved_name = st->name;
    // Keeps the first record on the path that matched 'x'; gram_apply may give it a surname
    // reading.
    if (g == 'x' && st->name < 0) st->name = index;
    st->score += u;
    std::int32_t bonus = 0;
    if (result) {
      std::uint8_t r[4];
      if (!rd(c, st->res, child, r, 4)) break;
      const std::int32_t threshold = r[0] | r[1] << 8;
      // The score must pass the threshold, not just reach it. With score 188, threshold 180 and a
      // two-character word, the candidate is 188 - 180 + 7 = 15.
      if (threshold < st->score) {
        const word_record& w = st->words[index];
        bonus = w.edge == 2 ? 35 : (w.length > 1 ? 7 : 0);
        const std::int32_t candidate = st->score - threshold + bonus;
        // On a tie the rule found first stays. The best starts at 0, so a rule needs a positive
        // surplus.
        if (candidate > st->best) {
          st->best = candidate;
          st->best_rule = static_cast<std::uint32_t>(r[0] | r[1] << 8 | r[2] << 16) | static_cast<std::uint32_t>(r[3]) << 24;
          st->best_name = st->name;
        }
        // The bonus also counts for longer paths through this entry, until it is taken off again
        // below.
        st->score += bonus;
      }
      // The children follow the four result bytes.
      child += 4;
    }
    if (count != 0 && index + 1 < st->count) gram_search(c, st, child, count, index + 1, u);
    st->score -= u + bonus;
    st->name = saved_name;
  }
  --st->depth;
}

// Writes a prosodic word of n syllables with its code at s.
void put_word(std::int8_t* pw, int s, int n, int code) {
  // The first syllable holds the code and the others their negative distance to it: 0x24, -1, -2,
  // -3 for four syllables.
  pw[s] = static_cast<std::int8_t>(code);
  for (int i = 1; i < n; ++i) pw[s + i] = static_cast<std::int8_t>(-i);
}

bool is_five_mark(const std::uint8_t* t, int marks) {
  // With marks = 3 the last character of the list is left out.
  for (int i = 0; i < marks; ++i)
    if (fe_cn_is_char(t, five_marks[i])) return true;
  return false;
}

// A run of n single characters from syllable s.
void cut_singles(fe_cn_phrase* p, int s, int n) {
  std::int8_t* pw = p->a.pword;
  const int codes[5] = {0, 1, 2, 3, 0x24};
  if (n == 1) {
    pw[s] = 1;
    return;
  }
  // Takes pairs off the front until five or six characters remain: 9 becomes 2, 2 and then 5.
  while (n > 6) {
    put_word(pw, s, 2, 2);
    s += 2;
    n -= 2;
  }
  if (n <= 4) {
    put_word(pw, s, n, codes[n]);
    return;
  }
  // The third character decides where the rest is cut: as one of the marks it starts a new
  // prosodic word instead of ending the first.
  const std::uint8_t* third = p->t.text + p->a.syll[s + 2].text_offset;
  if (n == 5) {
    if (is_five_mark(third, 4)) {
      put_word(pw, s, 2, 2);
      put_word(pw, s + 2, 3, 3);
    } else {
      put_word(pw, s, 3, 3);
      put_word(pw, s + 3, 2, 2);
    }
  } else if (is_five_mark(third, 3)) {
    put_word(pw, s, 2, 2);
    put_word(pw, s + 2, 2, 2);
    put_word(pw, s + 4, 2, 2);
  } else {
    put_word(pw, s, 3, 3);
    put_word(pw, s + 3, 3, 3);
  }
}

void gram_apply(fe_context* c, gram_state* st) {
  // Unpacks the rule: 0x21140000 means two words, starting at the first word of the path, with tag
  // 20.
  const std::uint32_t r = st->best_rule;
  const int position = static_cast<int>((r >> 24) & 0xf);
  const int words = static_cast<int>(r >> 28);
  const std::uint8_t tag = static_cast<std::uint8_t>(r >> 16);
  if (position == 0 || words == 0) return;
  // Path positions count from 1. Edge records at either end of the group are dropped, since they
  // have no syllables to rewrite.
  int first = st->path[0] + position - 1;
  while (first < st->count && st->words[first].edge == 1) ++first;
  int last = st->path[0] + position - 1 + words - 1;
  while (last >= 0 && (last >= st->count || st->words[last].edge == 2)) --last;
  if (first > last || st->words[first].edge != 0) return;
  fe_cn_analysis& a = st->phrase->a;
  const int s0 = st->words[first].first;
  const int end = st->words[last].first + st->words[last].length;
  if (end > a.count) {
    log_warning("txtfe::fe_cn_gram_apply a rule group passes the phrase's words; refused.");
    return;
  }
  a.syll[s0].pos = tag;
  // In mode 1 a group tagged 20 can give its single-character 'x' word the surname reading, unless
  // that reading is already fixed.
  if (tag == 20 && st->res->mode == 1 && st->best_name > 0 && st->best_name < st->count) {
    const word_record& n = st->words[st->best_name];
    if (n.edge == 0 && n.length == 1 && (a.flags[n.first] & fe_cn_fixed) == 0) {
      const std::uint16_t code = fe_surname_code(text_of(st, n));
      if (code != 0xffff) fe_cn_set_reading(st->phrase, n.first, fe_surname_pinyin(code));
    }
  }
  const int length = end - s0;
  std::int8_t* pw = a.pword;
  // A group of one syllable keeps its prosodic code. Codes 0x13 and 0x14 record a single character
  // in front of a word of two or three; 0x24 is any other group of four.
  if (length >= 2 && length <= 4) {
    int code = length == 2 ? 2 : length == 3 ? 3 : 0x24;
    if (length == 3 && st->words[first].length == 1 && last == first + 1) code = 0x13;
    if (length == 4 && st->words[first].length == 1 && last == first + 1 && st->words[last].length == 3) code = 0x14;
    put_word(pw, s0, length, code);
  } else if (length > 4) {
    int w = first;
    while (w <= last) {
      const word_record& rec = st->words[w];
      if (rec.length == 1) {
        int n = 0;
        while (w + n <= last && st->words[w + n].length == 1) ++n;
        if (n == 1 && w + 1 <= last && st->words[w + 1].length == 2) {
          put_word(pw, rec.first, 3, 0x13);  // a leading character and a two-character word
          w += 2;
          continue;
        }
        if (n == 1 && w == last && w > first && st->words[w - 1].length > 1) {
          // Works on the code already stored for the word before, so the group must be handled
          // from left to right.
          fe_cn_prosodic_split(pw, st->words[w - 1].first);  // joined to the word before
          ++w;
          continue;
        }
        cut_singles(st->phrase, rec.first, n);
        w += n;
        continue;
      }
      put_word(pw, rec.first, rec.length, rec.length == 4 ? 0x24 : rec.length);
      ++w;
    }
  }
  // The group now counts as one word. It has no lexicon entry of its own, so the entry of its
  // first syllable is cleared.
  a.word[s0] = static_cast<std::int8_t>(length);
  for (int i = 1; i < length; ++i) a.word[s0 + i] = static_cast<std::int8_t>(-i);
  a.entry[s0] = 0;
}

}  // namespace

void fe_cn_prosodic_split(std::int8_t* pw, int index) {
  // Reduces the code to its length before one syllable is added: 2 grows to 3 and 3 to 0x24. Four
  // plus one makes five and is cut again, 0x24 into 2 + 3 and 0x14 into 3 + 2. The syllable after
  // the word must exist, because it is written too.
  const int n = pw[index] == 0x24 || pw[index] == 0x14 ? 4 : (pw[index] == 0x13 ? 3 : pw[index]);
  if (n == 2) {
    put_word(pw, index, 3, 3);
  } else if (n == 3) {
    put_word(pw, index, 4, 0x24);
  } else if (n == 4) {
    if (pw[index] == 0x24) {
      put_word(pw, index, 2, 2);
      put_word(pw, index + 2, 3, 3);
    } else {
      put_word(pw, index, 3, 3);
      put_word(pw, index + 3, 2, 2);
    }
  }
}

bool fe_cn_grammar_load(fe_context* context, fe_stream_set* streams, fe_cn_res* res) {
  std::uint8_t h[4];
  res->grammar = fe_cn_open_section(context, streams, &fe_cn_grammar_id, h, 4);
  if (res->grammar == nullptr) return false;
  res->grammar_roots = static_cast<std::uint16_t>(h[2] | h[3] << 8);
  return true;
}

void fe_cn_grammar(fe_context* context, fe_cn_res* res, fe_cn_phrase* phrase, int first) {
  if (res->grammar == nullptr || context->status == 0) return;
  const std::size_t bytes = fe_round8(sizeof(gram_state));
  auto* st = static_cast<gram_state*>(fe_alloc_low(bytes, context->heap));
  if (st == nullptr) {
    context->status = 0;
    return;
  }
  fe_memzero(bytes, st);
  st->res = res;
  st->phrase = phrase;
  fe_cn_analysis& a = phrase->a;
  // The records: the start record, the run's words, the end record.
  edge_record(&st->words[st->count++], 1, 'q', 'r');
  // Stops one record early so that the end record still fits.
  for (int s = first; s < a.count && context->status != 0 && st->count < max_words - 1;) {
    const int n = a.word[s] > 0 ? a.word[s] : 1;
    word_record& w = st->words[st->count++];
    w.first = static_cast<std::uint8_t>(s);
    w.length = static_cast<std::uint8_t>(n);
    // A word without an entry keeps the empty letter list left by the clearing and can match only
    // through the general letters.
    if (a.entry[s] != 0) fe_cn_entry_info(context, res, a.entry[s], &w.letters);
    s += n;
  }
  edge_record(&st->words[st->count++], 2, 'k', 's');
  for (int from = 0; from < st->count - 1 && context->status != 0; ++from) {
    st->best = 0;
    st->best_rule = 0;
    st->best_name = -1;
    st->score = start_score;
    st->depth = 0;
    st->steps = 0;
    st->name = -1;
    gram_search(context, st, 4, res->grammar_roots, from, 0);
    // The start is all gram_apply needs to find the group, as the records on a path follow one
    // another.
    st->path[0] = from;
    if (st->best_rule != 0 && context->status != 0) gram_apply(context, st);
  }
  fe_free_low(context->heap, bytes);
}

}  // namespace txtfe
