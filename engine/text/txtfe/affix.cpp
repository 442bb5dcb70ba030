/*
 * Splits an English word into prefix, lexicon stem and suffix, and gives the phones the affixes
 * add. fe_en_lookup tries the text as it stands, then again after the prefix that fe_prefix_match
 * finds; the lexicon gives the stems, and fe_suffix_match tests what follows a stem against the
 * suffix rows. A piece keeps its affixes as row numbers counted from 1, 0 meaning none, and
 * fe_prefix_phones and fe_suffix_phones turn those numbers back into rows. Rows are tried in table
 * order and the first fit wins.
 */
#include "engine/text/txtfe/affix.h"

#include "engine/text/txtfe/pos_classes.h"

namespace txtfe {

namespace {

// Part-of-speech tags the class lists name.
enum : std::uint8_t { tag_any = 0, tag_jj = 7, tag_nn = 11, tag_nnp = 12, tag_nns = 14, tag_prp = 18, tag_vb = 26 };

// A list with pairs is read from the left and the first pair that fits decides, so a tag_any pair
// belongs at the end; it also makes the list accept every class. A list with count 0 carries one
// fixed class, as in affix_list_B, where every class becomes 5.
const fe_pos_list affix_list_A = {2, 0, {{tag_nn, 5}, {tag_jj, 5}}};
const fe_pos_list affix_list_B = {0, 5, {}};
const fe_pos_list affix_list_C = {4, 0, {{tag_nn, 4}, {tag_nnp, 10}, {tag_vb, 9}, {tag_any, 1}}};
const fe_pos_list affix_list_D = {0, 1, {}};
const fe_pos_list affix_list_E = {0, 3, {}};
const fe_pos_list affix_list_F = {0, 4, {}};
const fe_pos_list affix_list_G = {0, 2, {}};
const fe_pos_list affix_list_H = {2, 0, {{tag_prp, 66}, {tag_any, 2}}};
const fe_pos_list affix_list_I = {0, 5, {}};
const fe_pos_list affix_list_J = {2, 0, {{tag_nn, 2}, {tag_any, 7}}};
const fe_pos_list affix_list_K = {3, 0, {{tag_nnp, 2}, {tag_nn, 2}, {tag_vb, 6}}};
const fe_pos_list affix_list_L = {2, 0, {{tag_vb, 11}, {tag_any, 1}}};
const fe_pos_list affix_list_M = {2, 0, {{tag_nn, 7}, {tag_jj, 7}}};
const fe_pos_list affix_list_N = {3, 0, {{tag_nn, 7}, {tag_jj, 7}, {tag_nns, 7}}};
const fe_pos_list affix_list_O = {2, 0, {{tag_jj, 15}, {tag_any, 1}}};
const fe_pos_list affix_list_P = {1, 0, {{tag_jj, 20}}};

// A row's place is its number, which pieces carry, and also its turn: "uni" stands before "un", so
// "universe" matches "uni". Codes above 127 are not phones; fe_prefix_phones reads 254 and 255 as
// orders to adapt the join to the stem.
const fe_en_prefix affix_prefixes[fe_en_prefix_count] = {
    {"uni", {25, 47, 22, 42}, nullptr},
    {"un", {29, 22}, nullptr},
    {"en", {39, 22}, &affix_list_A},
    {"out", {30, 7}, &affix_list_B},
    {"dis", {19, 42, 1}, nullptr},
    {"in", {42, 22}, nullptr},
    {"im", {42, 21}, nullptr},
    {"non", {22, 32, 22}, nullptr},
    {"de", {19, 42}, nullptr},
    {"fore", {5, 34, 255}, nullptr},
    {"super", {1, 25, 47, 6, 39}, nullptr},
    {"inter", {42, 22, 7, 41, 255}, nullptr},
    {"trans", {7, 10, 35, 22, 1, 254}, nullptr},
    {"arch", {28, 2}, nullptr},
    {"hyper", {9, 31, 6, 41}, nullptr},
    {"vice", {17, 31, 1}, nullptr},
    {"mis", {21, 42, 1}, nullptr},
    {"re", {10, 44}, nullptr},
    {"counter", {8, 30, 22, 7, 39}, nullptr},
    {"co", {8, 40}, nullptr},
    {"anti", {35, 22, 7, 42}, nullptr},
    {"pro", {6, 10, 40}, nullptr},
    {"over", {40, 17, 39}, nullptr},
    {"under", {29, 22, 19, 39}, nullptr},
    {"ex", {36, 8, 1}, nullptr},
    {"pre", {6, 10, 42}, nullptr},
    {"post", {6, 40, 1, 7}, nullptr},
    {"self", {1, 36, 23, 5}, nullptr},
    {"mal", {21, 35, 23}, nullptr},
    {"sub", {1, 29, 18}, nullptr},
    {"tele", {7, 36, 23, 36}, nullptr},
    {"micro", {21, 31, 8, 10, 40}, nullptr},
    {"mini", {21, 42, 22, 42}, nullptr},
    {"ultra", {29, 23, 7, 10, 39}, nullptr},
    {"semi", {1, 36, 21, 42}, nullptr},
    {"mono", {21, 32, 22, 39}, nullptr},
    {"bi", {18, 31}, nullptr},
    {"tri", {7, 10, 31}, nullptr},
    {"multi", {21, 29, 23, 7, 42}, nullptr},
    {"poly", {6, 32, 23, 42}, nullptr},
    {"auto", {34, 7, 39}, nullptr},
    {"neo", {22, 44, 40}, nullptr},
};

// Where a pattern is repeated the narrower row comes first: "er" with endings ";e;" before the
// plain "er", "ity" with ";r;" before the other two. Codes from 251 up are orders to
// fe_suffix_phones. Moving a row changes its number, and fe_suffix_match names row 26 directly.
const fe_en_suffix affix_suffixes[fe_en_suffix_count] = {
    {"s", {255}, 1, &affix_list_C, ";!s;!x;!ch;!sh;"},
    {"'s", {251}, 1, &affix_list_H, nullptr},
    {"es", {42, 15}, 1, &affix_list_C, ";s;x;ch;sh;"},
    {"ies", {15}, 4, &affix_list_C, nullptr},
    {"ves", {253, 17, 15}, 24, &affix_list_C, nullptr},
    {"ment", {21, 39, 22, 7}, 3, &affix_list_D, nullptr},
    {"ful", {5, 45, 23}, 1, &affix_list_G, nullptr},
    {"less", {23, 42, 1}, 1, &affix_list_G, nullptr},
    {"ish", {42, 3}, 1, &affix_list_G, nullptr},
    {"ive", {42, 17}, 1, &affix_list_G, nullptr},
    {"ous", {39, 1}, 1, &affix_list_G, nullptr},
    {"able", {39, 18, 39, 23}, 1, &affix_list_G, nullptr},
    {"ible", {42, 18, 39, 23}, 1, &affix_list_G, nullptr},
    {"ic", {42, 8}, 1, &affix_list_G, nullptr},
    {"ant", {39, 22, 7}, 1, &affix_list_G, nullptr},
    {"ly", {23, 42}, 1, &affix_list_J, nullptr},
    {"y", {42}, 1, &affix_list_D, nullptr},
    {"al", {39, 23}, 1, &affix_list_G, nullptr},
    {"ent", {39, 22, 7}, 1, &affix_list_D, nullptr},
    {"ary", {39, 10, 42}, 1, &affix_list_G, nullptr},
    {"some", {1, 39, 21}, 1, &affix_list_G, nullptr},
    {"like", {23, 31, 8}, 1, &affix_list_G, nullptr},
    {"en", {39, 22}, 1, &affix_list_G, nullptr},
    {"#ed", {254}, 3, &affix_list_K, nullptr},
    {"ate", {42, 7}, 1, &affix_list_D, nullptr},
    {"an", {39, 22}, 1, &affix_list_G, nullptr},
    {"ize", {31, 15}, 1, &affix_list_I, nullptr},
    {"ify", {42, 5, 31}, 1, &affix_list_I, nullptr},
    {"ward", {26, 39, 19}, 1, &affix_list_M, nullptr},
    {"wise", {26, 31, 15}, 1, &affix_list_N, nullptr},
    {"or", {39}, 1, &affix_list_D, nullptr},
    {"eer", {43}, 1, &affix_list_D, nullptr},
    {"er", {43}, 1, &affix_list_D, ";e;"},
    {"er", {39}, 1, &affix_list_O, nullptr},
    {"#est", {42, 1, 7}, 3, &affix_list_P, nullptr},
    {"ist", {42, 1, 7}, 1, &affix_list_E, nullptr},
    {"ee", {44}, 1, &affix_list_E, nullptr},
    {"ess", {42, 1}, 1, &affix_list_D, nullptr},
    {"ian", {252, 39, 22}, 1, &affix_list_E, nullptr},
    {"ese", {44, 15}, 1, &affix_list_F, nullptr},
    {"ism", {42, 15, 39, 21}, 1, &affix_list_D, nullptr},
    {"ness", {22, 42, 1}, 1, &affix_list_D, nullptr},
    {"iness", {22, 42, 1}, 1, &affix_list_D, nullptr},
    {"ion", {252, 39, 22}, 1, &affix_list_D, ";t;s;"},
    {"tion", {3, 39, 22}, 1, &affix_list_D, nullptr},
    {"+ing", {42, 24}, 3, &affix_list_L, nullptr},
    {"ship", {3, 42, 6}, 1, &affix_list_D, nullptr},
    {"hood", {9, 45, 19}, 1, &affix_list_D, nullptr},
    {"age", {42, 16}, 1, &affix_list_D, nullptr},
    {"iage", {16}, 4, &affix_list_D, nullptr},
    {"dom", {19, 39, 21}, 1, &affix_list_D, nullptr},
    {"ty", {7, 42}, 1, &affix_list_D, nullptr},
    {"ity", {10, 42, 7, 42}, 2, &affix_list_D, ";r;"},
    {"ity", {7, 42}, 2, &affix_list_D, nullptr},
    {"ity", {42, 7, 42}, 1, &affix_list_D, nullptr},
    {"th", {4}, 1, &affix_list_D, nullptr},
    {"ial", {39, 23}, 4, &affix_list_G, nullptr},
    {"ance", {39, 22, 1}, 1, &affix_list_D, nullptr},
    {"iance", {253, 43, 39, 22}, 4, &affix_list_D, ";r;"},
    {"iance", {22, 1}, 4, &affix_list_D, nullptr},
    {"ence", {39, 22, 1}, 1, &affix_list_D, nullptr},
    {"ry", {10, 42}, 1, &affix_list_D, nullptr},
    {"ette", {36, 7}, 1, &affix_list_D, nullptr},
    {"tte", {36, 7}, 1, &affix_list_D, ";e;"},
    {"let", {23, 42, 7}, 1, &affix_list_D, nullptr},
    {"ure", {252, 39}, 3, &affix_list_D, ";t;z;s;"},
    {"ure", {25, 46}, 1, &affix_list_D, nullptr},
    {"'re", {28}, 1, &affix_list_I, nullptr},
    {"'ve", {17}, 1, &affix_list_I, nullptr},
    {"'ll", {23}, 1, &affix_list_I, nullptr},
    {"'d", {19}, 1, &affix_list_I, nullptr},
    {"n't", {22, 7}, 1, &affix_list_I, nullptr},
};

struct affix_mark {
  const char* text;
  int length;
};
// In the order they are tried: "." comes before "...".
const affix_mark affix_punctuation[13] = {
    {",", 1},         {".", 1},         {"?", 1},         {";", 1},          {"!", 1},
    {"...", 3},       {"\xa3\xac", 2},  {"\xa1\xa3", 2},  {"\xa3\xbf", 2},   {"\xa3\xa1", 2},
    {"\xa3\xbb", 2},  {"\xa1\xad\xa1\xad", 4},            {"\xa1\xaa\xa1\xaa", 4}};

std::uint8_t affix_lower(std::uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<std::uint8_t>(c + 32) : c; }
bool affix_letter(std::uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool affix_vowel(std::uint8_t p) { return p >= 27 && p <= 47; }
bool affix_consonant(std::uint8_t p) { return p < 27 || p >= 48; }

}  // namespace

int fe_sent_punct(const std::uint8_t* text) {
  for (const affix_mark& m : affix_punctuation) {
    int i = 0;
    while (i < m.length && text[i] == static_cast<std::uint8_t>(m.text[i])) ++i;
    if (i == m.length) return m.length;
  }
  return 0;
}

int fe_en_char_kind(const std::uint8_t* text, int* length) {
  const std::uint8_t c = text[0];
  *length = c >= 0x80 ? 2 : 1;
  // The kinds matter by parity: text end 0, blank 2, punctuation 4 and line break 8 are even and
  // close a word; letters 1 and everything else 5 are odd. fe_en_lookup tests only that, so a new
  // kind has to keep it.
  if (c == 0) return 0;
  if (c == '\n' || c == '\r') return 8;
  if (c == ' ' || (c == 0xA1 && text[1] == 0xA1)) return 2;
  if (const int n = fe_sent_punct(text)) {
    *length = n;
    return 4;
  }
  return affix_letter(c) ? 1 : 5;
}

// Gives the class after an affix, and keeps the old one when no pair fits. With affix_list_A a
// class holding tag_nn or tag_jj becomes 5 and any other stays as it is.
int fe_pos_class_map(const fe_pos_list* list, int cls) {
  if (list == nullptr) return cls;
  if (list->count == 0) return list->fixed;
  for (int i = 0; i < list->count; ++i)
    if (list->pairs[i].tag == tag_any || fe_pos_class_has(cls, list->pairs[i].tag)) return list->pairs[i].cls;
  return cls;
}

bool fe_pos_allowed(const fe_pos_list* list, int entry_class) {
  if (list == nullptr || list->count == 0) return true;
  for (int i = 0; i < list->count; ++i)
    if (list->pairs[i].tag == tag_any || fe_pos_class_has(entry_class, list->pairs[i].tag)) return true;
  return false;
}

const fe_en_prefix* fe_en_prefix_row(int number) {
  return number >= 1 && number <= fe_en_prefix_count ? &affix_prefixes[number - 1] : nullptr;
}

const fe_en_suffix* fe_en_suffix_row(int number) {
  return number >= 1 && number <= fe_en_suffix_count ? &affix_suffixes[number - 1] : nullptr;
}

// Returns how many bytes of text the pattern covers, 0 for no match; c is the stem's last letter
// in lower case, or 0 for a prefix. "+" lets the text repeat that letter, "-" lets the pattern's
// first letter be the one the stem already has, "#" allows both. "#ed" after "stop" covers the 3
// bytes of "ped"; after "bake" it covers only the "d", 1 byte.
int fe_affix_match(const char* pattern, const std::uint8_t* text, std::uint8_t c) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(pattern);
  int covered = 0;
  int t = 0;
  const bool starts = c != 0 && affix_lower(text[0]) == c;
  if (p[0] == '+' || p[0] == '-' || p[0] == '#') {
    const std::uint8_t marker = p[0];
    const std::uint8_t next = p[1];
    ++p;
    if ((marker == '+' || marker == '#') && starts && c != next) {
      covered = 1;  // the doubled stem letter
      t = 1;
    } else if ((marker == '-' || marker == '#') && !starts && c != 0 && c == next) {
      ++p;  // the letter is the stem's own
    }
  }
  for (; *p != 0; ++p, ++t) {
    if (text[t] == 0 || affix_lower(text[t]) != affix_lower(*p)) return 0;
    ++covered;
  }
  return covered;
}

int fe_prefix_match(const std::uint8_t* text, int* length) {
  *length = 0;
  for (int k = 0; k < fe_en_prefix_count; ++k) {
    // The 0 in place of a stem letter switches the marker rules off. A hyphen after the prefix
    // counts in length but not in the match: "re-use" gives n = 2 and length 3.
    const int n = fe_affix_match(affix_prefixes[k].pattern, text, 0);
    if (n == 0) continue;
    *length = n + (text[n] == '-' ? 1 : 0);
    return k + 1;
  }
  return 0;
}

// Tests the end of the stem against a list such as ";!s;!x;!ch;!sh;". The first item that fits
// decides, going from the back: "box" ends in x and is refused, "cat" fits none and is allowed
// because the list excludes. With ";s;x;ch;sh;" it is the other way round: "box" passes and "cat"
// does not.
bool fe_ending_allowed(const std::uint8_t* stem, int stem_length, const char* endings) {
  if (endings == nullptr) return true;
  // Items between semicolons, tried from the last to the first.
  int end = 0;
  while (endings[end] != 0) ++end;
  bool negation = false;
  for (int i = 0; i < end; ++i) negation = negation || endings[i] == '!';
  int stop = end;
  while (stop > 0) {
    if (endings[stop - 1] == ';') {
      --stop;
      continue;
    }
    int begin = stop;
    while (begin > 0 && endings[begin - 1] != ';') --begin;
    const bool excluded = endings[begin] == '!';
    const int from = begin + (excluded ? 1 : 0);
    const int n = stop - from;
    // An item longer than the stem cannot fit; without this test the index below would start
    // before the stem.
    bool match = n > 0 && n <= stem_length;
    for (int k = 0; match && k < n; ++k)
      match = affix_lower(stem[stem_length - n + k]) == affix_lower(static_cast<std::uint8_t>(endings[from + k]));
    if (match) return !excluded;
    stop = begin;
  }
  return negation;
}

// Returns the number of the first suffix row that fits rest, the text right behind the stem. 0
// stands both for no suffix and for a failed lexicon read, so a caller has to look at
// context->status to tell them apart.
int fe_suffix_match(const std::uint8_t* stem, int stem_length, fe_context* context, fe_lexicon* lexicon,
                    const std::uint8_t* rest, const fe_lex_match* match, int* length) {
  *length = 0;
  if (stem_length <= 0) return 0;
  const std::uint8_t c = affix_lower(stem[stem_length - 1]);
  int cls = -1;  // the stem entry's class, read once
  for (int k = 0; k < fe_en_suffix_count; ++k) {
    const fe_en_suffix& s = affix_suffixes[k];
    const int n = fe_affix_match(s.pattern, rest, c);
    if (n == 0 || (s.kinds & match->kind) == 0) continue;
    if (cls < 0) {
      cls = fe_lex_class(context, lexicon, match->ref);
      if (context->status == 0) return 0;
    }
    // Returns instead of going on, so rows after 26 are not tried for this stem either. 26 is the
    // place of "an" in affix_suffixes and has to follow it if rows are added or moved.
    if (k + 1 == 26 && cls == 12) return 0;  // "an" after a stem of class 12 (VBD, VBN): no suffix
    if (!fe_pos_allowed(s.list, cls) || !fe_ending_allowed(stem, stem_length, s.endings)) continue;
    *length = n;
    return k + 1;
  }
  return 0;
}

int fe_prefix_phones(int prefix, fe_pron* stem, std::uint8_t* out) {
  const fe_en_prefix* p = fe_en_prefix_row(prefix);
  if (p == nullptr) return 0;
  if (p->list != nullptr) stem->cls = static_cast<std::uint8_t>(fe_pos_class_map(p->list, stem->cls));
  int n = 0;
  int i = 0;
  while (i < 6 && p->phones[i] != 0 && p->phones[i] <= 127) out[n++] = p->phones[i++];
  const std::uint8_t special = i < 6 ? p->phones[i] : 0;
  const std::uint8_t first = stem->count > 0 ? stem->phones[0] : 0;
  // 255 links the prefix to a stem that starts with a vowel code (27 to 47). "inter" then gives
  // 42, 22, 7, 36, 10 (41 becomes 36 and 10 is added); before any other stem, or one without
  // phones, it gives 42, 22, 7, 41.
  if (special == 255 && affix_vowel(first) && n > 0) {
    if (out[n - 1] == 41) out[n - 1] = 36;
    out[n++] = 10;
  } else if (special == 254 && n > 0) {
    static const std::uint8_t voiced[7] = {35, 44, 41, 37, 39, 42, 40};
    for (std::uint8_t v : voiced)
      if (first == v) out[n - 1] = 15;
  }
  return n;
}

// Writes the suffix phones to out and edits r on the way: its class, and for some rows its last
// phone, which is replaced or dropped. r must therefore hold all the stem's phones when this runs,
// and a second call for the same piece could change it again.
int fe_suffix_phones(const std::uint8_t* stem, int stem_length, int suffix, fe_pron* r, std::uint8_t* out) {
  const fe_en_suffix* s = fe_en_suffix_row(suffix);
  if (s == nullptr) return 0;
  if (s->list != nullptr) r->cls = static_cast<std::uint8_t>(fe_pos_class_map(s->list, r->cls));
  const std::uint8_t c = stem_length > 0 ? affix_lower(stem[stem_length - 1]) : 0;
  auto last = [&]() -> std::uint8_t { return r->count > 0 ? r->phones[r->count - 1] : 0; };
  const std::uint8_t* p = s->phones;
  int at = 0;
  const std::uint8_t special = p[0];
  if (special == 251) {  // the possessive
    out[0] = 1;
    return last() == 1 ? 0 : 1;
  }
  if (special == 255) {  // the plural
    const std::uint8_t d = last();
    // Has to come before the range test below: 1, 2 and 3 also lie in 1 to 8 and would get a
    // single 1 there. A stem without phones gives 0 and ends up with 15.
    if (d == 1 || d == 2 || d == 3 || d == 16 || d == 15) {
      out[0] = 42;
      out[1] = 15;
      return 2;
    }
    out[0] = d >= 1 && d <= 8 ? 1 : 15;
    return 1;
  }
  if (special == 254) {  // the past
    const std::uint8_t d = last();
    if (d == 7 || d == 19) {
      out[0] = 42;
      out[1] = 19;
      return 2;
    }
    out[0] = d == 6 || d == 5 || d == 8 || d == 1 || d == 3 || d == 2 ? 7 : 19;
    return 1;
  }
  if (special == 253) {
    // 253 drops the stem's last phone and lets the rest of the row replace it: for "ves" 17 and 15
    // take its place.
    if (r->count > 0) --r->count;
    at = 1;
  } else if (special == 252) {
    if (r->count > 0) {
      const std::uint8_t d = last();
      std::uint8_t& e = r->phones[r->count - 1];
      const bool ion = s->pattern[0] == 'i' && s->pattern[1] == 'o' && s->pattern[2] == 'n' && s->pattern[3] == 0;
      const bool ian = s->pattern[0] == 'i' && s->pattern[1] == 'a' && s->pattern[2] == 'n' && s->pattern[3] == 0;
      // 252 changes the stem's last phone to suit the suffix. A final 7 becomes 3 before "ion" and
      // 2 before the other rows; a final 8 changes only before "ian". A stem ending in 8, 7 with
      // "ion" ends in 8, 3, and out gets 39, 22.
      if (d == 7) e = ion ? 3 : 2;
      else if (d == 15) e = 16;
      else if (d == 1 || (d == 8 && ian)) e = 3;
    }
    at = 1;
  }
  int n = 0;
  const std::uint8_t first = p[at];
  if (first != 0) {
    if (affix_consonant(first)) {
      // Keeps the same phone from standing twice at the join: "ness" (22, 42, 1) after a stem
      // ending in 22 drops the stem's 22, since out brings its own.
      if (first == last() && r->count > 0) --r->count;
    } else if (c == 'r' && last() != 10) {
      // Added when the stem is spelt with a final r but its last phone is not 10; "er" (39) then
      // gives 10, 39.
      out[n++] = 10;  // a linking r
    } else if (last() == 27 && r->count > 0) {
      r->phones[r->count - 1] = 23;
    }
  }
  for (int i = at; i < 5 && p[i] != 0; ++i) out[n++] = p[i];
  return n;
}

// Fills out with candidate pieces that start at text and returns their number; out needs room for
// fe_en_max_pieces. 0 means that nothing was found or that a lexicon call failed, which
// context->status tells.
int fe_en_lookup(fe_context* context, fe_lexicon* lexicon, const std::uint8_t* text, fe_en_piece* out) {
  int letters = 0;
  while (letters < 24 && affix_letter(text[letters])) ++letters;
  if (letters == 0 || lexicon == nullptr || lexicon->main == nullptr) return 0;
  int count = 0;
  auto add = [&](const fe_en_piece& p) {
    if (count < fe_en_max_pieces) out[count++] = p;
  };
  for (int pass = 0; pass < 2; ++pass) {
    int prefix = 0;
    int prefix_length = 0;
    int base = 1;
    const std::uint8_t* t = text;
    if (pass == 1) {
      prefix = fe_prefix_match(text, &prefix_length);
      if (prefix == 0) break;
      t = text + prefix_length;
      if (text[prefix_length - 1] != '-') base = 80;
    }
    const fe_pos_list* prefix_list = prefix != 0 ? affix_prefixes[prefix - 1].list : nullptr;
    fe_lex_match m[fe_lex_max_matches];
    const int found = fe_lex_lookup(context, lexicon, t, m);
    if (context->status == 0) return 0;
    if (found == 0) continue;
    int longest = 0;
    for (int i = 1; i < found; ++i)
      if (m[i].length > m[longest].length) longest = i;
    int kind_length = 0;
    const fe_lex_match& best = m[longest];
    // An even kind after the longest stem means the word ends there. The piece then goes to out[0]
    // and is returned alone, over anything the first pass had collected.
    if (best.kind == fe_lex_word && fe_en_char_kind(t + best.length, &kind_length) % 2 == 0) {
      const int cls = fe_lex_class(context, lexicon, best.ref);
      if (context->status == 0) return 0;
      if (pass == 0 || fe_pos_allowed(prefix_list, cls)) {
        const int weight = fe_lex_weight(context, lexicon, best.ref);
        if (context->status == 0) return 0;
        out[0] = fe_en_piece{static_cast<std::uint8_t>(prefix), 0, static_cast<std::uint16_t>(base - weight + 255),
                             best.ref, static_cast<std::uint8_t>(prefix_length), best.length, 0,
                             static_cast<std::uint8_t>(best.length + prefix_length)};
        return 1;
      }
    }
    // A turn can add two pieces, one with a suffix and one without, so stopping above 22 keeps the
    // count at 24 or less here.
    for (int i = 0; i < found && count <= 22; ++i) {
      const fe_lex_match& x = m[i];
      if (pass == 1) {
        const int cls = fe_lex_class(context, lexicon, x.ref);
        if (context->status == 0) return 0;
        if (!fe_pos_allowed(prefix_list, cls)) continue;
      }
      const int weight = fe_lex_weight(context, lexicon, x.ref);
      if (context->status == 0) return 0;
      if (x.length > 1) {
        int suffix_length = 0;
        const int suffix = fe_suffix_match(t, x.length, context, lexicon, t + x.length, &x, &suffix_length);
        if (context->status == 0) return 0;
        if (suffix != 0) {
          const int length = prefix_length + x.length + suffix_length;
          fe_en_piece p{static_cast<std::uint8_t>(prefix), static_cast<std::uint8_t>(suffix),
                        static_cast<std::uint16_t>(base - weight + 319), x.ref, static_cast<std::uint8_t>(prefix_length),
                        x.length, static_cast<std::uint8_t>(suffix_length), static_cast<std::uint8_t>(length)};
          // No letter after the suffix: the word is complete and this piece is the answer. If
          // letters follow, the cost rises by 4 for each byte short of 24, so a piece of 10 bytes
          // pays 56 more.
          if (!affix_letter(t[x.length + suffix_length])) {
            out[0] = p;
            return 1;
          }
          p.cost = static_cast<std::uint16_t>(p.cost + (24 - length) * 4);
          add(p);
        }
      }
      if (x.kind == fe_lex_word) {
        const int length = x.length + prefix_length;
        // The same charge as above, folded into the constant: 351 - 4 * length is 255 + (24 -
        // length) * 4, so 10 bytes give 311 before base and weight. A single byte pays a flat 200
        // instead, whatever its weight.
        const int cost = length == 1 ? base + 200 : base - 4 * length - weight + 351;
        add(fe_en_piece{static_cast<std::uint8_t>(prefix), 0, static_cast<std::uint16_t>(cost), x.ref,
                        static_cast<std::uint8_t>(prefix_length), x.length, 0, static_cast<std::uint8_t>(length)});
      }
    }
  }
  if (count == 0) return 0;
  // Pieces that take very little or nearly all of the run pay extra. With 10 letters b is 3:
  // lengths up to 3 and from 7 up cost (24 - 3) * 4 = 84 more. The pieces added after this keep
  // their 255.
  const int b = letters / 4 + 1;
  for (int i = 0; i < count; ++i)
    if (out[i].length <= b || out[i].length >= letters - b)
      out[i].cost = static_cast<std::uint16_t>(out[i].cost + (24 - b) * 4);
  add(fe_en_piece{0, 0, 255, 0, 0, static_cast<std::uint8_t>(letters), 0, static_cast<std::uint8_t>(letters)});
  // Further pieces without a lexicon entry, each a start of the run that leaves at least 4
  // letters: 10 letters give lengths 3, 4, 5 and 6 while there is room.
  if (letters > 6)
    for (int length = 3; length <= letters - 4 && count < fe_en_max_pieces; ++length)
      add(fe_en_piece{0, 0, 255, 0, 0, static_cast<std::uint8_t>(length), 0, static_cast<std::uint8_t>(length)});
  return count;
}

}  // namespace txtfe
