/*
 * Turns spelled words into phones and gives syllables their stress, both by walking decision
 * trees. en_lts_load first parses the class texts, which list the one or two phones each letter
 * may stand for, then loads a tree for each letter with a choice and one for stress. convert goes
 * through the letters from left to right and feeds the phones already written back into the next
 * decision, so the order cannot change. en_stress likewise uses the classes of the two syllables
 * before. Both give up when a tree walk clears env->status.
 */
#include "engine/text/normalise/en_lts.h"

#include <cstring>

#include "engine/spellsound/letter_classes.h"
#include "engine/text/normalise/en_utterance.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/phones.h"

// The position is the tree number: 0 is stress and letter l, counted from 0, is l + 1. Loading,
// walking and freeing rely on this.
const fe_id en_lts_tree_ids[27] = {
    {0xf0deaf22, 0x35e6, 0x440c, {0x9e, 0x79, 0xa0, 0xa7, 0x39, 0xad, 0x48, 0xc3}},  // stress
    {0xad90d8f4, 0x52f9, 0x48f2, {0xac, 0x6b, 0x3f, 0xba, 0xb3, 0x8a, 0x1e, 0x65}},  // a
    {0xf8d061c7, 0x3935, 0x47a9, {0x94, 0xab, 0xbc, 0x6a, 0x5a, 0x75, 0x33, 0x0a}},  // b
    {0x108329c0, 0xd1b2, 0x480a, {0x9f, 0xeb, 0x95, 0x9b, 0xf2, 0x35, 0x5b, 0xe2}},  // c
    {0x3b3490d9, 0xf6de, 0x4684, {0x9a, 0x3f, 0xdd, 0xc0, 0x4f, 0x11, 0x2e, 0x6d}},  // d
    {0xdd1e45c6, 0x4dfb, 0x44b7, {0x8d, 0xe6, 0x9c, 0x20, 0xcc, 0x14, 0xbb, 0x12}},  // e
    {0x4787bdec, 0xa941, 0x450b, {0xa2, 0xd7, 0xe1, 0x92, 0xe6, 0x90, 0xa5, 0xfc}},  // f
    {0x35bf6f6d, 0x8ff5, 0x4bdd, {0xa2, 0x39, 0x7c, 0x0f, 0x3c, 0xed, 0x96, 0x96}},  // g
    {0x59c46941, 0x3fce, 0x4c82, {0xb5, 0x00, 0xb5, 0x16, 0x72, 0x57, 0x59, 0xc8}},  // h
    {0x7a1a9286, 0x216b, 0x4c0c, {0x9a, 0x38, 0xd7, 0x3f, 0x7d, 0xfc, 0xd1, 0xb0}},  // i
    {0xe4051b36, 0xd774, 0x428e, {0xa4, 0x4f, 0xe3, 0xc3, 0x56, 0x2a, 0xb8, 0x62}},  // j
    {0x84ca497a, 0x2c26, 0x4e06, {0xba, 0x73, 0x71, 0x45, 0x2d, 0xf6, 0x7b, 0x6e}},  // k
    {0x2bffadcf, 0x0559, 0x44d9, {0xb1, 0xce, 0x0e, 0x07, 0x15, 0x4b, 0x5b, 0x97}},  // l
    {0x79223f86, 0xcb64, 0x4954, {0xb4, 0xd5, 0x61, 0xf9, 0xd6, 0xa2, 0xb2, 0x12}},  // m
    {0x42e4d4f0, 0x4a0a, 0x4276, {0x9e, 0x35, 0x28, 0x1d, 0x3f, 0xf5, 0x3c, 0xfc}},  // n
    {0x0fb9062f, 0x2d96, 0x4f33, {0x90, 0xe6, 0xe7, 0x76, 0x33, 0x6a, 0xe0, 0x20}},  // o
    {0x91419eb0, 0xb220, 0x4409, {0x9d, 0xc2, 0xe3, 0x1a, 0x27, 0x26, 0x5e, 0x8c}},  // p
    {0xa46a07f6, 0x1192, 0x4cc3, {0x91, 0xf3, 0xb4, 0x47, 0x91, 0x2b, 0x19, 0x6b}},  // q
    {0x4c5b1aa3, 0xc7a5, 0x479b, {0x9d, 0xb4, 0x3b, 0x26, 0xbb, 0x71, 0xf0, 0x17}},  // r
    {0x3cc941e1, 0xec3e, 0x471d, {0xac, 0xf8, 0xb2, 0x44, 0x1c, 0xc3, 0x67, 0x68}},  // s
    {0xa0aa6b23, 0x905b, 0x48d8, {0xac, 0xa7, 0x3f, 0x0d, 0x04, 0x04, 0xf5, 0xa7}},  // t
    {0x302153d5, 0xd839, 0x4840, {0xb7, 0xba, 0x8f, 0x1f, 0x5a, 0xe0, 0xd1, 0xc7}},  // u
    {0xed9a95ee, 0x14fe, 0x480b, {0xb7, 0x18, 0x9f, 0x6c, 0x9c, 0x9d, 0xc6, 0x96}},  // v
    {0x160a6278, 0x8dea, 0x4acf, {0xa4, 0x3f, 0xe5, 0x68, 0x82, 0x58, 0x9f, 0x99}},  // w
    {0x9d90a1dc, 0x02ab, 0x4840, {0x86, 0xae, 0x3f, 0x5a, 0xec, 0x2c, 0x9c, 0x87}},  // x
    {0x4d7b7811, 0xfa63, 0x4f35, {0x95, 0xc3, 0xf3, 0x7e, 0x4d, 0x97, 0xeb, 0x45}},  // y
    {0xe05d4dc5, 0x67c2, 0x4fc8, {0xbe, 0xb4, 0x69, 0xa9, 0x16, 0xf9, 0x16, 0x15}},  // z
};

namespace {
const auto& class_texts = lts::kUsLetterClasses;

std::uint8_t phone_of(const char* name, std::size_t n) {
  // A class text writes a silent letter as 0, which becomes a marker of its own; the 0 returned
  // for an unknown name instead means no phone, and put_class skips it.
  if (n == 1 && name[0] == '0') return en_lts_silent;
  for (int p = 1; p < en_phone_count - 1; ++p) {
    const char* t = phone_name(p);
    if (std::strlen(t) == n && std::memcmp(t, name, n) == 0) return static_cast<std::uint8_t>(p);
  }
  return 0;
}

int lower_letter(char c) {
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= 'A' && c <= 'Z') return c - 'A';
  return -1;
}

// Writes the class's one or two phones; answers the number written.
int put_class(const std::uint8_t* cls, std::uint8_t* phones, int j, int max) {
  // The caller must add the result to j. A silent marker is written like a phone, and writing
  // stops at max.
  int w = 0;
  for (int k = 0; k < 2; ++k)
    if (cls[k] != 0 && j + w < max) phones[j + w++] = cls[k];
  return w;
}

int convert(tfe_env* env, const en_lts_model* m, std::uint8_t* phones, const char* word, int len, int max,
            bool retry) {
  // Silent markers stay in phones during the loop because the features look back at them, so they
  // count against max until they are squeezed out.
  int j = 0;
  for (int i = 0; i < len && j < max; ++i) {
    const int l = lower_letter(word[i]);
    if (l < 0) continue;
    int cls = 0;
    // A letter with a single class needs no decision and falls through to class 0.
    if (m->class_count[l] > 1 && m->trees[l + 1].nodes != nullptr) {
      std::uint8_t f[12];
      auto at = [&](int k) -> std::uint8_t {
        const int x = k >= 0 && k < len ? lower_letter(word[k]) : -1;
        return static_cast<std::uint8_t>(x < 0 ? 26 : x);
      };
      // Four letters on each side, with 26 for a non-letter or a place outside the word. For the i
      // of "knife" these are 26, 26, k, n and then f, e, 26, 26.
      for (int k = 0; k < 4; ++k) {
        f[k] = at(i - 4 + k);
        f[4 + k] = at(i + 1 + k);
      }
      // The last three outputs, silent markers included, with 0 where there are fewer; f[11] then
      // adds the nearest audible one, however far back.
      for (int k = 0; k < 3; ++k) f[8 + k] = j - 3 + k >= 0 ? phones[j - 3 + k] : 0;
      f[11] = 0;
      for (int k = j - 1; k >= 0; --k)
        if (phones[k] != en_lts_silent) {
          f[11] = phones[k];
          break;
        }
      cls = en_tree_walk(env, &m->trees[l + 1], f, nullptr);
      if (env->status == 0) return 0;
      // Keeps a tree answer beyond the letter's class list from indexing unused classes.
      if (cls >= m->class_count[l]) cls = 0;
    } else if (m->class_count[l] > 1) {
      // No tree for the letter: its first audible class.
      while (cls + 1 < m->class_count[l] && m->classes[l][cls][0] == en_lts_silent) ++cls;
    }
    j += put_class(m->classes[l][cls], phones, j, max);
  }
  // Squeezing in place works because n never runs ahead of k.
  int n = 0;
  for (int k = 0; k < j; ++k)
    if (phones[k] != en_lts_silent) phones[n++] = phones[k];
  if (n > 0 || !retry) return n;
  // Every letter silent: once more with runs of equal letters collapsed, then the first audible
  // class of each letter.
  char collapsed[256];
  // "Hhh" becomes "h", since case is folded before comparing.
  int c = 0;
  for (int i = 0; i < len && c < 256; ++i) {
    const int l = lower_letter(word[i]);
    const char ch = static_cast<char>(l < 0 ? word[i] : 'a' + l);
    if (c == 0 || collapsed[c - 1] != ch) collapsed[c++] = ch;
  }
  // The collapsed text has no equal neighbours, so in the nested call c equals len and the
  // recursion goes no deeper.
  if (c < len && len <= 256) return convert(env, m, phones, collapsed, c, max, true);
  j = 0;
  for (int i = 0; i < len && j < max; ++i) {
    const int l = lower_letter(word[i]);
    if (l < 0) continue;
    int cls = 0;
    while (cls + 1 < m->class_count[l] && m->classes[l][cls][0] == en_lts_silent) ++cls;
    // A letter whose classes are all silent adds nothing, so the result can still be 0.
    if (m->classes[l][cls][0] != en_lts_silent) j += put_class(m->classes[l][cls], phones, j, max);
  }
  return j;
}
}  // namespace

const char* en_lts_class_text(int letter) { return letter >= 0 && letter < 26 ? class_texts[letter] : nullptr; }

void en_lts_classes(en_lts_model* model) {
  std::memset(model->classes, 0, sizeof(model->classes));
  for (int l = 0; l < 26; ++l) {
    const char* t = class_texts[l];
    int c = 0;
    int k = 0;
    const char* start = t;
    for (const char* p = t;; ++p) {
      // A bar or the terminator ends a name and a class at once, so both tests run for it and the
      // last class needs no bar after it. A text of the form "x y|0" gives two classes: the pair
      // x, y and a silent one. Empty names and names past the second are dropped.
      if (*p == ' ' || *p == '|' || *p == '\0') {
        if (p > start && k < 2) model->classes[l][c][k++] = phone_of(start, static_cast<std::size_t>(p - start));
        start = p + 1;
      }
      if (*p == '|' || *p == '\0') {
        ++c;
        k = 0;
      }
      if (*p == '\0') break;
    }
    model->class_count[l] = static_cast<std::uint8_t>(c);
  }
}

bool en_lts_load(tfe_env* env, en_lts_model* model, section_set* sections) {
  // Starting from zeroed loaded flags lets a failed load call en_lts_unload at any point. A model
  // that is already loaded must be unloaded first, or its trees are lost.
  std::memset(model, 0, sizeof(*model));
  en_lts_classes(model);
  auto one = [&](int t) {
    if (!en_tree_load(env, &model->trees[t], sections, &en_lts_tree_ids[t])) return false;
    // Set only after success, so unloading frees just the trees that were really loaded.
    model->loaded[t] = true;
    return true;
  };
  for (int l = 0; l < 26; ++l)
    if (model->class_count[l] > 1 && !one(l + 1)) {
      en_lts_unload(env, model);
      env->status = 0;
      return false;
    }
  if (!one(0)) {
    en_lts_unload(env, model);
    env->status = 0;
    return false;
  }
  return true;
}

void en_lts_unload(tfe_env* env, en_lts_model* model) {
  // Trees were loaded a..z then the stress tree: free them the other way round.
  const std::uint32_t saved = env->status;
  if (model->loaded[0]) en_tree_free(env, &model->trees[0]);
  model->loaded[0] = false;
  for (int t = 26; t >= 1; --t)
    if (model->loaded[t]) {
      en_tree_free(env, &model->trees[t]);
      model->loaded[t] = false;
    }
  // Restores the status, so that freeing cannot change the result the caller sees.
  env->status = saved;
}

int en_lts(tfe_env* env, const en_lts_model* model, std::uint8_t* phones, const char* word, int len, int max) {
  // len alone bounds the word, so it needs no terminator.
  if (env->status == 0 || word == nullptr || len <= 0 || max <= 0) return 0;
  return convert(env, model, phones, word, len, max, true);
}

void en_stress(tfe_env* env, const en_lts_model* model, const std::uint8_t* phones, int len, utt_syllable* syllables,
               int count) {
  if (count <= 0) return;
  if (count == 1) {
    // A single syllable gets its stress without consulting the tree.
    syllables[0].stress = 1;
    return;
  }
  std::uint8_t f[21] = {};
  // f[1] to f[4] are the first four phones and f[5] to f[8] the last four in word order, with 0
  // where the word is too short.
  for (int k = 0; k < 4; ++k) {
    f[1 + k] = k < len ? phones[k] : 0;
    f[8 - k] = len - 1 - k >= 0 ? phones[len - 1 - k] : 0;
  }
  std::uint8_t cls[512] = {};
  for (int s = 0; s < count && s < 512; ++s) {
    // Looks for the vowel from the syllable's first phone on. The search is bounded by len and not
    // by the syllable, so a syllable without a vowel takes the next one found.
    int v = syllables[s].first_phone;
    while (v < len && (phones[v] < en_first_vowel || phones[v] > en_last_vowel)) ++v;
    f[0] = static_cast<std::uint8_t>(v < len ? phones[v] - en_first_vowel : 0);
    for (int k = 0; k < 5; ++k) {
      const int b = v - 5 + k;
      const int a = v + 1 + k;
      f[9 + k] = b >= 0 && b < len ? phones[b] : 0;
      f[14 + k] = a < len ? phones[a] : 0;
    }
    // 3 stands for no such syllable: the first sees 3, 3 and the second sees the first one's class
    // and 3.
    f[19] = s >= 1 ? cls[s - 1] : 3;
    f[20] = s >= 2 ? cls[s - 2] : 3;
    int c = en_tree_walk(env, &model->trees[0], f, nullptr);
    if (env->status == 0) return;
    cls[s] = static_cast<std::uint8_t>(c);
  }
  // Stress is written in a separate pass, so a failed tree walk leaves all syllables as they were.
  // Syllables past 512 are not touched.
  for (int s = 0; s < count && s < 512; ++s) syllables[s].stress = cls[s] == 1 ? 10 : cls[s] == 2 ? 9 : 0;
}
