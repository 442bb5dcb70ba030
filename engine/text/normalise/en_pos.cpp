/*
 * Replaces the ambiguity class of each word by one tag, choosing the tags whose summed trigram
 * costs are lowest. en_pos_tag copies the class rows, tags words with a single candidate directly
 * and hands the first ambiguous word to tag_run. That search extends over the following words
 * until two neighbours have one candidate each, traces its back pointers to write the tags, and
 * says where the walk goes on. Outside the words the boundary tag stands in, so a run can start at
 * the first word and end after the last.
 */
#include "engine/text/normalise/en_pos.h"

#include <cstring>

#include "engine/text/normalise/en_utterance.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/resource.h"

const fe_id en_pos_trigram_id = {0x8f65c611, 0xc259, 0x4c2f, {0xb3, 0xb7, 0xf1, 0x8d, 0x78, 0x0b, 0x13, 0xf8}};

namespace {

// Indexed by tag number, so the order must be that of en_tag.
const char* const tag_names[en_tag_count] = {
    "boundary", "SM_E_CC",  "SM_E_CD",  "SM_E_DT",  "SM_E_EX",  "SM_E_FW",  "SM_E_IN",  "SM_E_JJ",  "SM_E_JJR",
    "SM_E_JJS", "SM_E_MD",  "SM_E_NN",  "SM_E_NNP", "SM_E_NNPS", "SM_E_NNS", "SM_E_OF", "SM_E_PDT", "SM_E_POS",
    "SM_E_PRP", "SM_E_RB",  "SM_E_RBR", "SM_E_RBS", "SM_E_RP",  "SM_E_SYM", "SM_E_TO",  "SM_E_UH",  "SM_E_VB",
    "SM_E_VBD", "SM_E_VBG", "SM_E_VBN", "SM_E_VBZ", "SM_E_WDT", "SM_E_WP",  "SM_E_WRB"};

// The ambiguity classes by row, as the short names of their tags (row 79 is named for JJ, NN, RB
// and VB but holds only the first three).
constexpr const char* class_names[en_class_rows] = {
    "", "NN", "JJ", "NNP", "NNS", "VB", "VBD", "RB", "VBG", "VBZ", "NNPS", "VBN", "VBD,VBN", "NN,VB",
    "NNS,VBZ", "JJR", "NN,VBG", "JJ,NN", "UH", "JJ,NNP", "JJS", "JJ,VBN", "NNP,NNS", "JJ,VBG", "JJ,VBD,VBN",
    "NNP,NNPS", "IN", "CD", "FW", "PRP", "JJ,RB", "CC", "JJ,VB", "NNP,VB", "POS", "JJ,VBD", "JJ,NN,VB", "RBR",
    "JJ,NN,VBG", "NN,NNS", "MD", "NNP,VBG", "JJ,NNP,RB", "JJR,RBR", "JJ,NN,RB", "NNP,NNS,VBZ", "DT", "WRB",
    "NN,RB", "NNP,VBZ", "NNPS,VBZ", "NNP,NNPS,VBZ", "SYM", "IN,RB", "IN,RP", "JJR,NNP", "NNP,RB", "NNP,VBN", "RP",
    "WDT", "WP", "FW,NNP", "JJR,NN", "JJS,RBS", "VB,VBN", "JJ,NNP,VB", "VB,VBD,VBN", "FW,NN", "IN,JJ", "JJ,UH",
    "MD,NN", "RB,RP", "VB,VBD", "IN,JJ,RB", "IN,RB,RP", "JJ,NNP,VBG", "JJ,RB,VB", "NN,VBD,VBN", "NNP,VBD,VBN",
    "JJ,NN,RB", "JJ,NNP,VBD,VBN", "PDT", "RBS", "TO", "CC,IN", "DT,NN", "JJ,NNS", "NN,NNPS", "NN,UH", "NN,VBD",
    "NN,VBZ", "NNP,VBD", "CC,IN,RB", "JJ,NNP,VBN", "NN,VB,VBD", "IN,JJ,NN,RB", "JJ,NN,VBD,VBN", "NN,VB,VBD,VBN",
    "JJ,NN,VB,VBD,VBN", "EX", "OF", "CC,PDT", "CC,VB", "CD,NNP", "EX,RB", "FW,NNS", "FW,RB", "JJ,JJR", "JJS,NN",
    "JJS,NNP", "MD,NNP", "NN,VBN", "NNP,PRP", "NNP,SYM", "NNP,UH", "RB,RBR", "RB,UH", "VB,VBG", "WDT,WP",
    "CC,DT,RB", "CC,IN,RP", "CC,NN,WRB", "CD,NN,VB", "DT,FW,NNP", "IN,JJ,NN", "IN,NN,RP", "IN,NNP,RB", "JJ,NN,VBD",
    "JJ,NN,VBN", "JJ,VB,VBD", "JJ,VB,VBN", "JJR,RB,RBR", "JJR,RBR,VB", "JJS,RB,RBS", "MD,NN,VB", "NN,NNS,VBZ",
    "NNP,VB,VBZ", "NNPS,NNS,VBZ", "NNS,RB,VBZ", "IN,NN,RB,RP", "JJ,NN,UH,VB", "JJ,NN,VB,VBD", "JJ,NN,VB,VBN"};

constexpr bool same(const char* a, const char* b, int n) {
  for (int i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  // The n characters must be the whole of b; without this test NN would match NNP.
  return b[n] == '\0';
}

constexpr int tag_of(const char* name, int n) {
  const char* const shorts[en_tag_count] = {"",   "CC",  "CD", "DT",   "EX",  "FW",  "IN", "JJ",  "JJR",
                                            "JJS", "MD", "NN", "NNP",  "NNPS", "NNS", "OF", "PDT", "POS",
                                            "PRP", "RB", "RBR", "RBS", "RP",  "SYM", "TO", "UH",  "VB",
                                            "VBD", "VBG", "VBN", "VBZ", "WDT", "WP",  "WRB"};
  // Starts at 1 because row 0 is the empty name of the boundary, which is not a class member.
  for (int t = 1; t < en_tag_count; ++t)
    if (same(name, shorts[t], n)) return t;
  return -1;
}

struct class_table {
  std::uint8_t count[en_class_rows];
  // The longest class has 5 tags, and tag_run sizes its cost tables old and fresh by that number;
  // a longer class would need them enlarged too.
  std::uint8_t tags[en_class_rows][6];  // row 0: the byte 0 after its empty list
};

constexpr class_table make_classes() {
  class_table t{};
  for (int r = 0; r < en_class_rows; ++r) {
    const char* s = class_names[r];
    int n = 0;
    while (*s != '\0') {
      int len = 0;
      while (s[len] != '\0' && s[len] != ',') ++len;
      t.tags[r][n++] = static_cast<std::uint8_t>(tag_of(s, len));
      s += len;
      if (*s == ',') ++s;
    }
    t.count[r] = static_cast<std::uint8_t>(n);
  }
  return t;
}

constexpr class_table classes = make_classes();
static_assert(classes.count[79] == 3 && classes.tags[79][2] == en_tag_rb);
static_assert(classes.count[98] == 5 && classes.tags[98][4] == en_tag_vbn);

const std::uint8_t boundary_list[1] = {0};

// One position of the walk: its tag list (the boundary's outside the words).
struct slot {
  const std::uint8_t* tags;
  int count;
};

// The words' class rows, kept while their tags are written.
struct run_rows {
  std::uint8_t row[utt_max_words + 2];
};

slot slot_at(const utterance* u, const run_rows& r, int p) {
  // A count of 1 means the boundary is the one candidate, a count of 0 that the word has no tags.
  // Both lists start with the byte 0, so tags[0] can be read in either case.
  if (p < 0 || p >= u->word_count) return {boundary_list, 1};
  const int row = r.row[p];
  if (row <= 0 || row >= en_class_rows) return {boundary_list, 0};  // no tag: tag 0
  return {classes.tags[row], classes.count[row]};
}

int cost(tfe_env* env, fe_stream* s, int t2, int t1, int t0) {
  // One byte per trigram with t0 running fastest: t2 = 1, t1 = 2, t0 = 3 lies at (1 x 34 + 2) x 34
  // + 3 = 1227 from the base.
  s->pos = s->base + static_cast<std::uint32_t>((t2 * en_tag_count + t1) * en_tag_count + t0);
  return stream_read_u8(env, s);
}

void set_tag(utterance* u, int p, std::uint8_t tag) {
  // A run may end on boundary positions after the last word; those are ignored here.
  if (p >= 0 && p < u->word_count) u->words[p].tag = tag;
}

// The Viterbi search over the run starting at the ambiguous word w0; answers the position after the
// run's end E (where the walk goes on), or -1 after a failed read.
int tag_run(tfe_env* env, fe_stream* s, utterance* u, const run_rows& r, int w0) {
  // Back-pointer tables by position (w0 .. w0 + words + 1).
  std::uint8_t* tables[utt_max_words + 4] = {};
  // old[j][i] is the lowest cost of a path ending with candidate j at q - 2 and candidate i at q -
  // 1. Zeros are a valid start because the two positions before w0 have one candidate each, so
  // only old[0][0] is read.
  int old[5][5] = {};
  int fresh[5][5] = {};
  int q = w0;
  for (;;) {
    const slot two = slot_at(u, r, q - 2), one = slot_at(u, r, q - 1), cur = slot_at(u, r, q);
    const int n2 = two.count > 0 ? two.count : 1, n1 = one.count > 0 ? one.count : 1, n0 = cur.count > 0 ? cur.count : 1;
    std::uint8_t* table = nullptr;
    // With one candidate at q - 2 the back pointer could only be 0, so no table is taken and the
    // trace back treats a null table as 0.
    if (two.count > 1) {
      table = static_cast<std::uint8_t*>(utt_pool_take(u, static_cast<std::size_t>(n1 * n0)));
      if (table == nullptr) {
        // Without room for the back pointers the rest of the run takes each class's first tag.
        for (int p = w0; p <= q && p < u->word_count; ++p) set_tag(u, p, slot_at(u, r, p).tags[0]);
        return q + 1;
      }
      tables[q - w0] = table;
    }
    for (int i = 0; i < n1; ++i)
      for (int k = 0; k < n0; ++k) {
        int best = 0, best_j = 0;
        for (int j = 0; j < n2; ++j) {
          const int c = cost(env, s, two.tags[j], one.tags[i], cur.tags[k]);
          if (env->status == 0) return -1;
          const int v = old[j][i] + c;
          // Only a lower cost replaces the best, so on a tie the tag listed first in its class
          // wins.
          if (j == 0 || v < best) {
            best = v;
            best_j = j;
          }
        }
        fresh[i][k] = best;
        if (table != nullptr) table[i * n0 + k] = static_cast<std::uint8_t>(best_j);
      }
    // Two single candidates in a row leave one state, so later words cannot change the choices
    // made so far. The boundaries after the last word guarantee this end, at q = word_count + 1 at
    // the latest.
    if (n0 == 1 && n1 == 1) break;
    // The pair (q - 1, q) of fresh becomes the pair (q - 2, q - 1) of old once q moves on.
    std::memcpy(old, fresh, sizeof old);
    ++q;
  }
  // Trace back from E = q: E and E - 1 have single tags; E - 2 from E's table at (0, 0).
  const int e = q;
  std::uint8_t index[utt_max_words + 4] = {};
  auto chosen = [&](int p) { return p >= e - 1 ? 0 : index[p - w0]; };
  for (int p = e - 2; p >= w0; --p) {
    const std::uint8_t* t = tables[p + 2 - w0];
    const int n0 = slot_at(u, r, p + 2).count > 0 ? slot_at(u, r, p + 2).count : 1;
    // The table of position p + 2 holds the best candidate at p for each pair chosen after it, so
    // the trace must run backwards. If word 3 is ambiguous and 4 and 5 are not, e is 5 and
    // index[0] comes from entry 0 of the table for 5.
    index[p - w0] = t != nullptr ? t[chosen(p + 1) * n0 + chosen(p + 2)] : 0;
  }
  for (int p = w0; p <= e && p < u->word_count; ++p) {
    const slot sl = slot_at(u, r, p);
    set_tag(u, p, sl.count == 0 ? 0 : sl.tags[chosen(p) < sl.count ? chosen(p) : 0]);
  }
  return e + 1;
}

}  // namespace

const char* en_tag_name(int tag) { return tag >= 0 && tag < en_tag_count ? tag_names[tag] : nullptr; }

int en_class_tags(int row, const std::uint8_t** tags) {
  if (row <= 0 || row >= en_class_rows) {
    *tags = boundary_list;
    // The list still points at a readable byte 0, though it counts no tags.
    return 0;
  }
  *tags = classes.tags[row];
  return classes.count[row];
}

fe_stream* en_pos_load(tfe_env* env, section_set* sections) { return section_find(env, sections, &en_pos_trigram_id); }

void en_pos_unload(tfe_env* env, fe_stream* stream) {
  if (stream != nullptr) stream_free(env, stream);
}

void en_pos_tag(tfe_env* env, fe_stream* stream, utterance* u) {
  // On this early return the words keep their class rows in tag.
  if (env->status == 0 || stream == nullptr) return;
  utt_pool_rewind(u);
  run_rows r;
  // The tag field is both input and output, and a search reads the classes of the two words before
  // it, which may already be overwritten; hence the copy.
  for (int w = 0; w < u->word_count && w < utt_max_words + 2; ++w) r.row[w] = u->words[w].tag;
  int p = 0;
  while (p < u->word_count) {
    const slot sl = slot_at(u, r, p);
    if (sl.count <= 1) {
      set_tag(u, p, sl.count == 0 ? 0 : sl.tags[0]);
      ++p;
      continue;
    }
    const int next = tag_run(env, stream, u, r, p);
    utt_pool_rewind(u);
    // The words from this run on still hold class rows, and the environment's status is 0.
    if (next < 0) return;
    p = next;
  }
}
