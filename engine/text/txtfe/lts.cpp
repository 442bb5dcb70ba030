/*
 * Turns English letters into phone codes and gives syllables their stress, both by walking
 * decision trees stored in resource sections. fe_lts_load must run first, as it fills the output
 * lists and trees that the conversions read. For each letter, lts_convert builds features from the
 * neighbouring letters and the phones given so far, and fe_tree_eval picks an entry of the
 * letter's list. The stress functions run the same evaluator over syllables, where an answer
 * becomes a feature of the next two. Class 0 is also what a failed walk answers, so callers check
 * context->status.
 */
#include "engine/text/txtfe/lts.h"

#include "engine/framework/log.h"

namespace txtfe {

const fe_id fe_stress_tree_id = {0xf0deaf22, 0x35e6, 0x440c, {0x9e, 0x79, 0xa0, 0xa7, 0x39, 0xad, 0x48, 0xc3}};
// Indexed by letter, a first. The ids of j and v are not used for loading, as those letters have a
// single output.
const fe_id fe_letter_tree_ids[26] = {
    {0xad90d8f4, 0x52f9, 0x48f2, {0xac, 0x6b, 0x3f, 0xba, 0xb3, 0x8a, 0x1e, 0x65}},
    {0xf8d061c7, 0x3935, 0x47a9, {0x94, 0xab, 0xbc, 0x6a, 0x5a, 0x75, 0x33, 0x0a}},
    {0x108329c0, 0xd1b2, 0x480a, {0x9f, 0xeb, 0x95, 0x9b, 0xf2, 0x35, 0x5b, 0xe2}},
    {0x3b3490d9, 0xf6de, 0x4684, {0x9a, 0x3f, 0xdd, 0xc0, 0x4f, 0x11, 0x2e, 0x6d}},
    {0xdd1e45c6, 0x4dfb, 0x44b7, {0x8d, 0xe6, 0x9c, 0x20, 0xcc, 0x14, 0xbb, 0x12}},
    {0x4787bdec, 0xa941, 0x450b, {0xa2, 0xd7, 0xe1, 0x92, 0xe6, 0x90, 0xa5, 0xfc}},
    {0x35bf6f6d, 0x8ff5, 0x4bdd, {0xa2, 0x39, 0x7c, 0x0f, 0x3c, 0xed, 0x96, 0x96}},
    {0x59c46941, 0x3fce, 0x4c82, {0xb5, 0x00, 0xb5, 0x16, 0x72, 0x57, 0x59, 0xc8}},
    {0x7a1a9286, 0x216b, 0x4c0c, {0x9a, 0x38, 0xd7, 0x3f, 0x7d, 0xfc, 0xd1, 0xb0}},
    {0xe4051b36, 0xd774, 0x428e, {0xa4, 0x4f, 0xe3, 0xc3, 0x56, 0x2a, 0xb8, 0x62}},
    {0x84ca497a, 0x2c26, 0x4e06, {0xba, 0x73, 0x71, 0x45, 0x2d, 0xf6, 0x7b, 0x6e}},
    {0x2bffadcf, 0x0559, 0x44d9, {0xb1, 0xce, 0x0e, 0x07, 0x15, 0x4b, 0x5b, 0x97}},
    {0x79223f86, 0xcb64, 0x4954, {0xb4, 0xd5, 0x61, 0xf9, 0xd6, 0xa2, 0xb2, 0x12}},
    {0x42e4d4f0, 0x4a0a, 0x4276, {0x9e, 0x35, 0x28, 0x1d, 0x3f, 0xf5, 0x3c, 0xfc}},
    {0x0fb9062f, 0x2d96, 0x4f33, {0x90, 0xe6, 0xe7, 0x76, 0x33, 0x6a, 0xe0, 0x20}},
    {0x91419eb0, 0xb220, 0x4409, {0x9d, 0xc2, 0xe3, 0x1a, 0x27, 0x26, 0x5e, 0x8c}},
    {0xa46a07f6, 0x1192, 0x4cc3, {0x91, 0xf3, 0xb4, 0x47, 0x91, 0x2b, 0x19, 0x6b}},
    {0x4c5b1aa3, 0xc7a5, 0x479b, {0x9d, 0xb4, 0x3b, 0x26, 0xbb, 0x71, 0xf0, 0x17}},
    {0x3cc941e1, 0xec3e, 0x471d, {0xac, 0xf8, 0xb2, 0x44, 0x1c, 0xc3, 0x67, 0x68}},
    {0xa0aa6b23, 0x905b, 0x48d8, {0xac, 0xa7, 0x3f, 0x0d, 0x04, 0x04, 0xf5, 0xa7}},
    {0x302153d5, 0xd839, 0x4840, {0xb7, 0xba, 0x8f, 0x1f, 0x5a, 0xe0, 0xd1, 0xc7}},
    {0xed9a95ee, 0x14fe, 0x480b, {0xb7, 0x18, 0x9f, 0x6c, 0x9c, 0x9d, 0xc6, 0x96}},
    {0x160a6278, 0x8dea, 0x4acf, {0xa4, 0x3f, 0xe5, 0x68, 0x82, 0x58, 0x9f, 0x99}},
    {0x9d90a1dc, 0x02ab, 0x4840, {0x86, 0xae, 0x3f, 0x5a, 0xec, 0x2c, 0x9c, 0x87}},
    {0x4d7b7811, 0xfa63, 0x4f35, {0x95, 0xc3, 0xf3, 0x7e, 0x4d, 0x97, 0xeb, 0x45}},
    {0xe05d4dc5, 0x67c2, 0x4fc8, {0xbe, 0xb4, 0x69, 0xa9, 0x16, 0xf9, 0x16, 0x15}}};

namespace {

// Marks a silent letter. It stays in the working buffer while a word is converted, because later
// letters use it as a feature, and is taken out at the end.
constexpr std::uint8_t Z = fe_no_phone;

// The output lists of the letters (British English): the tree's class picks one.
const fe_lts_output lts_a[] = {{42, 0}, {28, 0}, {38, 0}, {32, 0}, {35, 0}, {29, 0}, {36, 0}, {Z, 0}, {37, 0}, {34, 0}, {39, 0}};
// The position in a list is the class number stored in the tree, so entries cannot be moved or
// removed without new tree data. Here class 0 is silent and class 1 gives phone 18.
const fe_lts_output lts_b[] = {{Z, 0}, {18, 0}};
const fe_lts_output lts_c[] = {{Z, 0}, {8, 0}, {2, 0}, {1, 0}, {3, 0}};
const fe_lts_output lts_d[] = {{Z, 0}, {19, 0}, {16, 0}, {7, 0}};
// A nonzero second value makes one letter give two phones, as {47, 39} and {25, 47} do here. This
// is why phone buffers hold two bytes for each letter.
const fe_lts_output lts_e[] = {{42, 0}, {41, 0}, {47, 39}, {44, 0}, {43, 0}, {38, 0},
                               {25, 47}, {36, 0}, {Z, 0}, {37, 0}, {47, 0}, {39, 0}};
const fe_lts_output lts_f[] = {{Z, 0}, {5, 0}};
const fe_lts_output lts_g[] = {{Z, 0}, {20, 0}, {16, 0}};
const fe_lts_output lts_h[] = {{Z, 0}, {9, 0}};
const fe_lts_output lts_i[] = {{42, 0}, {41, 0}, {39, 0}, {31, 39}, {44, 0}, {Z, 0}, {25, 39}, {31, 0}, {43, 0}};
// A single output needs no decision, so no tree is loaded for this letter and lts_convert takes
// the entry directly. The same goes for v.
const fe_lts_output lts_j[] = {{16, 0}};
const fe_lts_output lts_k[] = {{Z, 0}, {8, 0}};
const fe_lts_output lts_l[] = {{Z, 0}, {39, 23}, {23, 0}};
const fe_lts_output lts_m[] = {{Z, 0}, {39, 21}, {21, 0}};
const fe_lts_output lts_n[] = {{Z, 0}, {22, 0}, {24, 0}};
const fe_lts_output lts_o[] = {{33, 0}, {41, 0}, {39, 0}, {40, 0}, {32, 0}, {47, 0},
                               {45, 0}, {30, 0}, {Z, 0}, {26, 29}, {29, 0}, {34, 0}};
const fe_lts_output lts_p[] = {{Z, 0}, {5, 0}, {6, 0}};
const fe_lts_output lts_q[] = {{8, 0}, {8, 26}};
const fe_lts_output lts_r[] = {{Z, 0}, {10, 0}};
const fe_lts_output lts_s[] = {{Z, 0}, {1, 0}, {15, 0}, {13, 0}, {3, 0}};
const fe_lts_output lts_t[] = {{14, 0}, {Z, 0}, {2, 0}, {4, 0}, {3, 0}, {7, 0}};
const fe_lts_output lts_u[] = {{42, 0}, {41, 0}, {39, 0}, {47, 0}, {26, 0}, {25, 47}, {25, 39},
                               {46, 0}, {Z, 0}, {25, 45}, {29, 0}, {45, 0}, {25, 46}};
const fe_lts_output lts_v[] = {{17, 0}};
const fe_lts_output lts_w[] = {{Z, 0}, {26, 0}};
const fe_lts_output lts_x[] = {{8, 3}, {8, 1}, {20, 15}};
const fe_lts_output lts_y[] = {{31, 0}, {42, 0}, {39, 0}, {Z, 0}, {25, 0}};
const fe_lts_output lts_z[] = {{1, 0}, {15, 0}};

// The count is taken from the array itself and follows when a list changes; x has to be an array,
// not a pointer.
#define LTS_LIST(x) {static_cast<std::uint16_t>(sizeof(x) / sizeof(x[0])), x}
const fe_lts_list lts_lists[26] = {LTS_LIST(lts_a), LTS_LIST(lts_b), LTS_LIST(lts_c), LTS_LIST(lts_d), LTS_LIST(lts_e),
                                   LTS_LIST(lts_f), LTS_LIST(lts_g), LTS_LIST(lts_h), LTS_LIST(lts_i), LTS_LIST(lts_j),
                                   LTS_LIST(lts_k), LTS_LIST(lts_l), LTS_LIST(lts_m), LTS_LIST(lts_n), LTS_LIST(lts_o),
                                   LTS_LIST(lts_p), LTS_LIST(lts_q), LTS_LIST(lts_r), LTS_LIST(lts_s), LTS_LIST(lts_t),
                                   LTS_LIST(lts_u), LTS_LIST(lts_v), LTS_LIST(lts_w), LTS_LIST(lts_x), LTS_LIST(lts_y),
                                   LTS_LIST(lts_z)};
#undef LTS_LIST

// A walk reads the section through a small window, so a node's bytes take one read of the
// resource, not one each.
struct lts_reader {
  fe_stream* stream;
  fe_context* context;
  std::uint32_t size;  // the section's size
  std::uint32_t base = 0;
  std::uint32_t have = 0;
  std::uint8_t bytes[64];

  // Gives the byte at pos, an offset in the section. A position outside the window starts a new
  // window at pos, so reading onward is served from memory for up to 64 bytes, while a jump back
  // reads again. The window is empty at first, so the first call loads it.
  bool at(std::uint32_t pos, std::uint8_t* b) {
    if (pos < base || pos >= base + have) {
      if (pos >= size) {
        context->status = 0;
        return false;
      }
      base = pos;
      // Cut at the section's end: at position 100 of a 130-byte section the window holds 30 bytes.
      have = size - pos < sizeof bytes ? size - pos : static_cast<std::uint32_t>(sizeof bytes);
      if (fe_read_at(stream, context, base, bytes, have) == 0) {
        // base already names the new position, so the window is emptied to keep later calls from
        // taking old bytes for its data.
        have = 0;
        return false;
      }
    }
    *b = bytes[pos - base];
    return true;
  }
};

// The first output of a list that gives a phone.
const fe_lts_output* lts_first_audible(const fe_lts_list* list) {
  for (std::uint16_t k = 0; k < list->count; ++k)
    if (list->outputs[k].first != fe_no_phone) return &list->outputs[k];
  return nullptr;
}

// Appends one or two bytes and answers the new end. The caller provides the room, two bytes for
// each letter.
std::uint32_t lts_put(std::uint8_t* d, std::uint32_t p, const fe_lts_output& o) {
  d[p++] = o.first;
  if (o.second != 0) d[p++] = o.second;
  return p;
}

int lts_index(std::uint8_t c) {
  // Setting bit 5 folds capitals onto small letters. The range test then turns down the rest, such
  // as [, which becomes {.
  c = static_cast<std::uint8_t>(c | 0x20);
  return c >= 'a' && c <= 'z' ? c - 'a' : -1;
}

// Works from left to right, since the features of a letter include the phones before it. The
// outputs gather in d, and out is written only after the last letter. depth is 1 in the second
// try, which keeps it from starting a third.
std::uint32_t lts_convert(fe_context* context, const fe_lts_res* res, std::uint8_t* out, const std::uint8_t* letters,
                          std::uint32_t n, int depth) {
  if (n > fe_lts_max_letters) n = fe_lts_max_letters;
  std::uint8_t d[2 * fe_lts_max_letters];
  std::uint32_t p = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const int letter = lts_index(letters[i]);
    // Another byte gives no phone but keeps its place, so the letters around it see it as 26.
    if (letter < 0) continue;
    const fe_lts_list* list = res->lists[letter];
    if (list == nullptr) continue;
    if (list->count == 1) {
      p = lts_put(d, p, list->outputs[0]);
      continue;
    }
    const fe_tree& tree = res->letters[letter];
    if (tree.stream == nullptr) {
      // Without its tree a letter gets one fixed sound instead of falling silent.
      if (const fe_lts_output* o = lts_first_audible(list)) p = lts_put(d, p, *o);
      continue;
    }
    std::uint8_t f[fe_tree_max_features] = {};
    for (int k = 0; k < 4; ++k) {
      // Signed, because the first letters have fewer than four before them. For the h of the word
      // the, f[0] to f[2] are 26, f[3] is 19 for t, f[4] is 4 for e, and f[5] to f[7] are 26.
      const long before = static_cast<long>(i) - 4 + k;
      const int b = before >= 0 ? lts_index(letters[before]) : -1;
      f[k] = static_cast<std::uint8_t>(b >= 0 ? b : 26);
      const std::uint32_t after = i + 1 + static_cast<std::uint32_t>(k);
      const int a = after < n ? lts_index(letters[after]) : -1;
      f[4 + k] = static_cast<std::uint8_t>(a >= 0 ? a : 26);
    }
    // The last three outputs, silent marks included. They are counted back from p and not from i,
    // as a letter may have given two phones or none. 0 means there is no such output.
    f[8] = i >= 3 && p >= 3 ? d[p - 3] : 0;
    f[9] = i >= 2 && p >= 2 ? d[p - 2] : 0;
    f[10] = i >= 1 && p >= 1 ? d[p - 1] : 0;
    for (std::uint32_t q = p; q > 0; --q)
      if (d[q - 1] != fe_no_phone) {
        // The nearest audible phone, however far back. f[11] stays 0 when there is none.
        f[11] = d[q - 1];
        break;
      }
    // The output byte of a letter tree is not used; its class alone picks the entry.
    std::uint8_t ignored = 0;
    std::uint8_t cls = fe_tree_eval(&ignored, context, &tree, f);
    if (context->status == 0) return 0;
    if (cls >= list->count) cls = 0;  // a class the list does not have
    p = lts_put(d, p, list->outputs[cls]);
  }
  // Silent marks are dropped only now, after they have served as features.
  std::uint32_t kept = 0;
  for (std::uint32_t i = 0; i < p; ++i)
    if (d[i] != fe_no_phone) out[kept++] = d[i];
  if (kept != 0) return kept;
  // Every letter was silent: once more on the spelling with repeated letters collapsed, else
  // each letter's first audible output.
  std::uint8_t collapsed[fe_lts_max_letters];
  std::uint32_t m = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint8_t c = static_cast<std::uint8_t>(letters[i] | 0x20);
    if (m == 0 || collapsed[m - 1] != c) collapsed[m++] = c;
  }
  // m is below n only if something was collapsed; otherwise a second run would see the same
  // letters and end the same way. hhh, for example, would be tried again as h.
  if (m < n && depth == 0) return lts_convert(context, res, out, collapsed, m, 1);
  // In the second try letters is the collapsed spelling, so a repeated letter adds its sound once.
  for (std::uint32_t i = 0; i < n; ++i) {
    const int letter = lts_index(letters[i]);
    if (letter < 0 || res->lists[letter] == nullptr) continue;
    if (const fe_lts_output* o = lts_first_audible(res->lists[letter])) kept = lts_put(out, kept, *o);
  }
  return kept;
}

// The tree's class of each of the s syllables (3 for one without a vowel up to the word's end).
void lts_stress_classes(const fe_lts_res* res, const std::uint16_t* first_phones, std::uint32_t n,
                        const std::uint8_t* phones, fe_context* context, std::uint32_t s, std::uint8_t* classes) {
  // The order matters, because the classes of the two syllables before are features of this one; 3
  // is passed where there is no such syllable.
  for (std::uint32_t k = 0; k < s; ++k) {
    std::uint32_t v = first_phones[k];
    while (v < n && !fe_is_vowel(phones[v])) ++v;
    if (v >= n) {
      classes[k] = 3;
      continue;
    }
    std::uint8_t f[fe_tree_max_features];
    fe_stress_features(phones, n, v, k >= 1 ? classes[k - 1] : 3, k >= 2 ? classes[k - 2] : 3, s, f);
    std::uint8_t ignored = 0;
    classes[k] = fe_tree_eval(&ignored, context, &res->stress, f);
    // The classes from here on are not filled in, so the array may be used only while the status
    // holds.
    if (context->status == 0) return;
  }
}

constexpr std::uint32_t lts_max_syllables = 256;

}  // namespace

const fe_lts_list* fe_lts_letter_list(int letter) { return letter >= 0 && letter < 26 ? &lts_lists[letter] : nullptr; }

// Walks from tree->body to a leaf, with pos as the offset of the current node. The node's first
// byte g chooses its form: from 0xE0 a leaf, from 0xC0 a list of sets, from 0xA0 a table by value,
// from 0x80 one set, below that up to three values. The low five bits are the leaf's class or the
// number of the feature tested. A test that takes no target goes on with the node stored right
// behind, so each branch has to work out the exact size of its own node.
std::uint8_t fe_tree_eval(std::uint8_t* output, fe_context* context, const fe_tree* tree,
                          const std::uint8_t* features) {
  *output = 255;
  // An empty tree answers class 0 and leaves the status as it is.
  if (tree->stream == nullptr) return 0;
  lts_reader r{tree->stream, context, fe_section_size(tree->stream)};
  const bool values = tree->has_value != 0;
  std::uint32_t pos = tree->body;
  // Reads a target at q: a leaf (the class and output set, true) or a jump (pos set, false).
  std::uint8_t cls = 0;
  auto leaf = [&](std::uint8_t hi, std::uint32_t lo_at) {
    cls = hi & 0x1F;
    if (values) r.at(lo_at, output);
  };
  // A target takes two bytes, except that a leaf is one byte in a tree without output values. The
  // node behind is found by this size.
  auto target_size = [&](std::uint8_t hi) -> std::uint32_t { return !values && hi >= 0xC0 ? 1 : 2; };
  // A walk visits fewer nodes than the section has bytes; more means a damaged tree (a loop).
  const std::uint32_t most = r.size < (1u << 20) ? r.size : (1u << 20);
  for (std::uint32_t steps = 0; steps <= most; ++steps) {
    std::uint8_t g = 0;
    if (!r.at(pos, &g)) return 0;
    if (g >= 0xE0) {
      cls = g & 0x1F;
      if (values && !r.at(pos + 1, output)) return 0;
      return cls;
    }
    const std::uint32_t a = g & 0x1F;
    // A feature number the tree does not declare ends the walk with the warning and class 0; the
    // status is not dropped here.
    if (a >= tree->features) break;
    const std::uint32_t v = features[a];
    const std::uint32_t k = tree->counts[a];
    // One bit for each of the k values: k = 27 gives 26 / 8 + 1 = 4 bytes.
    const std::uint32_t set_bytes = k == 0 ? 1 : (k - 1) / 8 + 1;
    auto in_set = [&](std::uint32_t at) {
      std::uint8_t b = 0;
      // Value 10 is bit 2 of byte 1, and a value beyond the set's bytes is not in it. A failed
      // read gives false too, which is why the status is tested again before the walk goes on.
      return v / 8 < set_bytes && r.at(at + v / 8, &b) && (b >> (v & 7) & 1) != 0;
    };
    // Takes the target at q: true for a leaf, false after a jump.
    auto take = [&](std::uint32_t q, bool* done) {
      // The result tells whether the target could be read, and done tells a leaf from a jump.
      std::uint8_t hi = 0;
      std::uint8_t lo = 0;
      if (!r.at(q, &hi)) return false;
      if (hi >= 0xC0) {
        leaf(hi, q + 1);
        *done = true;
        return true;
      }
      if (!r.at(q + 1, &lo)) return false;
      // A jump is a big-endian offset from the section's start, not from tree->body: the bytes
      // 0x01 0x40 lead to 320. Its first byte is below 0xC0, which sets it apart from a leaf.
      pos = static_cast<std::uint32_t>(hi) << 8 | lo;
      return true;
    };
    bool done = false;
    std::uint8_t hi = 0;
    if (g >= 0xC0) {
      std::uint8_t m = 0;
      if (!r.at(pos + 1, &m)) return 0;
      std::uint32_t q = pos + 2;
      bool taken = false;
      // The first set that holds v decides, so the order of the sets matters.
      for (std::uint32_t e = 0; e < m; ++e) {
        const std::uint32_t t = q + set_bytes;
        if (in_set(q)) {
          taken = true;
          if (!take(t, &done)) return 0;
          break;
        }
        if (!r.at(t, &hi)) return 0;
        // Targets inside the list take two bytes whatever they are; only the last can be one byte.
        // After the loop q is the first byte behind the node.
        q = t + (e + 1 == m ? target_size(hi) : 2);
      }
      if (context->status == 0) return 0;
      if (!taken) pos = q;
    } else if (g >= 0xA0) {
      // The table has a target for each value from 1 to k - 1, with value 3 at byte 4. Value 0 and
      // values from k up have none and go on behind the table.
      const std::uint32_t table = pos + 1;
      std::uint32_t size = 0;  // the table's bytes: two a target, the last possibly one
      for (std::uint32_t t = 1; t < k; ++t) {
        if (!r.at(table + size, &hi)) return 0;
        size += t + 1 == k ? target_size(hi) : 2;
      }
      std::uint8_t first = 0;
      if (k == 2 && !r.at(table, &first)) return 0;
      // With two values, a first byte from 0xE0 turns the test round: value 0 takes the leaf and
      // other values go on to the next node.
      if (k == 2 && first >= 0xE0) {
        if (v == 0) {
          leaf(first, table + 1);
          return context->status != 0 ? cls : 0;
        }
        pos = table + size;
      } else if (v == 0 || v >= k) {
        pos = table + size;
      } else if (!take(table + 2 * (v - 1), &done)) {
        return 0;
      }
    } else if (g >= 0x80) {
      const std::uint32_t t = pos + 1 + set_bytes;
      if (in_set(pos + 1)) {
        if (!take(t, &done)) return 0;
      } else {
        // A target that is not taken still has to be looked at, since its first byte gives its
        // size.
        if (!r.at(t, &hi)) return 0;
        pos = t + target_size(hi);
      }
    } else {
      // With k of 0 the feature is compared by size: the first byte is a limit that v must exceed,
      // and further bytes do not count. Otherwise v has to equal one of the listed bytes.
      const std::uint32_t listed = g >> 5;
      bool match = false;
      for (std::uint32_t i = 0; i < listed; ++i) {
        std::uint8_t b = 0;
        if (!r.at(pos + 1 + i, &b)) return 0;
        if (k == 0 ? i == 0 && v > b : v == b) match = true;
      }
      const std::uint32_t t = pos + 1 + listed;
      if (!r.at(t, &hi)) return 0;
      // A leaf from 0xE0 up is taken when nothing matched, a leaf from 0xC0 to 0xDF or a jump when
      // something did. The class is in the low five bits either way, so 0xC2 and 0xE2 both give
      // class 2 but on opposite results.
      if (hi >= 0xE0 ? !match : hi >= 0xC0 ? match : match) {
        if (!take(t, &done)) return 0;
      } else {
        pos = t + target_size(hi);
      }
    }
    if (context->status == 0) return 0;
    if (done) return cls;
  }
  log_warning("txtfe::fe_tree_eval a tree walk left the tree (a damaged section); class 0 taken.");
  return 0;
}

// tree->stream is set only after the whole header is read. An early return thus leaves it null,
// which marks the tree as empty, and gives back the section if it was opened.
void fe_tree_load(const fe_id* id, fe_stream_set* streams, fe_tree* tree, fe_context* context) {
  fe_memzero(sizeof(fe_tree), tree);
  fe_stream* s = fe_find_section(streams, context, id);
  if (s == nullptr) return;
  std::uint32_t head[2] = {0, 0};
  std::uint8_t b[8];
  if (fe_read_at(s, context, 0, b, 8) == 0) {
    fe_stream_release(s, context);
    return;
  }
  head[0] = b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
  head[1] = b[4] | b[5] << 8 | b[6] << 16 | static_cast<std::uint32_t>(b[7]) << 24;
  // Checked before the counts are stored by index. The same limit sizes the feature arrays built
  // in lts_convert and lts_stress_classes.
  if (head[1] > fe_tree_max_features) {
    log_warning("txtfe::fe_tree_load a tree of %u features is left empty.", head[1]);
    fe_stream_release(s, context);
    return;
  }
  for (std::uint32_t i = 0; i < head[1]; ++i) {
    std::uint8_t c[4];
    if (fe_read_at(s, context, 8 + 4 * i, c, 4) == 0) {
      fe_stream_release(s, context);
      return;
    }
    tree->counts[i] = c[0] | c[1] << 8 | c[2] << 16 | static_cast<std::uint32_t>(c[3]) << 24;
  }
  tree->stream = s;
  tree->has_value = head[0] != 0 ? 1 : 0;
  tree->features = head[1];
  // The header is two words and then one for each feature, so 12 features put the first node at
  // byte 56.
  tree->body = 8 + 4 * head[1];
}

void fe_tree_free(fe_tree* tree, fe_context* context) {
  fe_stream_release(tree->stream, context);
  tree->stream = nullptr;
}

void fe_lts_load(fe_context* context, fe_lts_res* res, fe_stream_set* streams) {
  fe_memzero(sizeof(fe_lts_res), res);
  for (int l = 0; l < 26; ++l) res->lists[l] = &lts_lists[l];
  // The lists are complete by now, whatever happens to the trees. A dropped status ends the
  // loading, and the trees not reached stay zeroed, that is, empty.
  for (int l = 0; l < 26 && context->status != 0; ++l)
    if (lts_lists[l].count > 1) fe_tree_load(&fe_letter_tree_ids[l], streams, &res->letters[l], context);
  if (context->status != 0) fe_tree_load(&fe_stress_tree_id, streams, &res->stress, context);
}

void fe_lts_free(fe_context* context, fe_lts_res* res) {
  // Released in the opposite order to fe_lts_load, which loads the stress tree last.
  fe_tree_free(&res->stress, context);
  for (int l = 25; l >= 0; --l) fe_tree_free(&res->letters[l], context);
}

// out needs two bytes for each letter, and letters past fe_lts_max_letters are ignored. Answers
// the number of phones, which is 0 for a text without letters or when the status drops during a
// walk.
std::uint32_t fe_lts(fe_context* context, const fe_lts_res* res, std::uint8_t* out, const std::uint8_t* letters,
                     std::uint32_t n) {
  return lts_convert(context, res, out, letters, n, 0);
}

namespace {

// The classes of a word's syllables (any record with a first phone), the one-syllable rule first:
// false when the caller's one-syllable stress stands or a read failed.
template <class Syllable>
bool lts_word_classes(const fe_lts_res* res, const Syllable* syllables, std::uint32_t n, const std::uint8_t* phones,
                      fe_context* context, std::uint32_t* s, std::uint8_t* classes) {
  if (*s <= 1) return false;
  // The caller's count is lowered too, so its loop covers just the classes filled in here, and
  // syllables after the 256th keep the stress they had.
  if (*s > lts_max_syllables) *s = lts_max_syllables;
  std::uint16_t first[lts_max_syllables];
  // The two callers have different record types, so the one field needed is copied out for the
  // shared code.
  for (std::uint32_t k = 0; k < *s; ++k) first[k] = syllables[k].first_phone;
  lts_stress_classes(res, first, n, phones, context, *s, classes);
  return context->status != 0;
}

}  // namespace

void fe_en_stress(const fe_lts_res* res, fe_en_syll* syllables, std::uint32_t n, const std::uint8_t* phones,
                  fe_context* context, std::uint32_t s) {
  // A single syllable gets its stress here and never reaches the tree.
  if (s == 1) syllables[0].stress = 1;
  std::uint8_t classes[lts_max_syllables];
  if (!lts_word_classes(res, syllables, n, phones, context, &s, classes)) return;
  // Indexed by class. Class 0, which an empty tree also answers, and class 3, a syllable without a
  // vowel, both give 0. When a read failed, this step is not reached and the syllables stay as
  // they were.
  static const std::uint8_t stress_of[4] = {0, 10, 9, 0};
  for (std::uint32_t k = 0; k < s; ++k) syllables[k].stress = classes[k] < 4 ? stress_of[classes[k]] : 0;
}

void fe_en_stress_units(const fe_lts_res* res, fe_unit_syll* syllables, std::uint32_t n, const std::uint8_t* phones,
                        fe_context* context, std::uint32_t s) {
  // The same value that class 1 gives below. cls is not written for a single syllable.
  if (s == 1) syllables[0].stress = 2;
  std::uint8_t classes[lts_max_syllables];
  if (!lts_word_classes(res, syllables, n, phones, context, &s, classes)) return;
  // Unlike in fe_en_stress, class 0 gives 1 here and so stays apart from a syllable without a
  // vowel, which gets 0.
  static const std::uint8_t stress_of[4] = {1, 2, 3, 0};
  for (std::uint32_t k = 0; k < s; ++k) {
    syllables[k].cls = classes[k];
    syllables[k].stress = classes[k] < 4 ? stress_of[classes[k]] : 0;
  }
}

}  // namespace txtfe
