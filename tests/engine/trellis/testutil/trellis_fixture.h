#pragma once
// Test fixtures of the decoder resources: acoustic models written by acblob and mapped as the
// decoder maps them, a small dictionary text and a trigram ARPA text over it.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/trellis/ac_view.h"
#include "engine/trellis/trvd_types.h"
#include "tools/acblob/acblob.h"

namespace trellis_fixture {

// The 39 phones of the CMU dictionary, then "sil" (in byte order).
inline const std::vector<std::string>& cmu_phones() {
  static const std::vector<std::string> p = {
      "AA", "AE", "AH", "AO", "AW", "AY", "B",  "CH", "D",  "DH", "EH", "ER", "EY", "F",
      "G",  "HH", "IH", "IY", "JH", "K",  "L",  "M",  "N",  "NG", "OW", "OY", "P",  "R",
      "S",  "SH", "T",  "TH", "UH", "UW", "V",  "W",  "Y",  "Z",  "ZH", "sil"};
  return p;
}

// A desc of context-independent models: phone i has `states` states with ids from
// `states * i`; one Gaussian per state over `dims` dimensions; `extra` lines are appended.
inline std::string ci_desc(const std::vector<std::string>& phones, int states = 3, int dims = 39,
                           const std::string& extra = "") {
  std::string s = "dims " + std::to_string(dims) + "\nshift 8\n";
  char buf[64];
  int next = 0;
  for (const std::string& p : phones) {
    s += "phone " + p;
    for (int j = 0; j < states; ++j) {
      std::snprintf(buf, sizeof buf, " %d %.2f", next + j, 0.5 + 0.1 * j);
      s += buf;
    }
    s += "\n";
    for (int j = 0; j < states; ++j, ++next) {
      s += "state " + std::to_string(next) + " 1.0";
      for (int d = 0; d < dims; ++d) {
        std::snprintf(buf, sizeof buf, " %.4f", 0.6 * std::sin(0.37 * next + 1.3 * d));
        s += buf;
      }
      for (int d = 0; d < dims; ++d) s += " 0.25";
      s += "\n";
    }
  }
  return s + extra;
}

// The CI model of the CMU phones with 3 states.
inline std::string cmu_desc(const std::string& extra = "") { return ci_desc(cmu_phones(), 3, 39, extra); }

// An acoustic model written by acblob and mapped in place.
struct AcFixture {
  std::vector<uint8_t> blob;
  trvd::AcModel ac{};
  trvd::AcPhoneTable phones{};
  std::string error;
  int32_t rc = -1;

  explicit AcFixture(const std::string& desc) {
    acblob::Model m;
    if (!acblob::parse_desc(desc, &m, &error)) return;
    blob = acblob::write_blob(m);
    rc = trellisres::load_ac_mode(blob.data(), static_cast<int32_t>(blob.size()), &ac, &phones);
  }
  bool ok() const { return rc == 0; }
  int16_t phone(const std::string& name) const {
    for (int32_t i = 0; i < phones.phone_count; ++i) {
      if (name == phones.names[i]) return static_cast<int16_t>(i);
    }
    return -1;
  }
};

// Fifty words with CMU pronunciations; "read" and "the" have two each, "a" is one phone.
inline std::string dict50() {
  return "a AH\n"
         "about AH B AW T\n"
         "after AE F T ER\n"
         "all AO L\n"
         "and AH N D\n"
         "apple AE P AH L\n"
         "are AA R\n"
         "back B AE K\n"
         "be B IY\n"
         "book B UH K\n"
         "boy B OY\n"
         "but B AH T\n"
         "can K AE N\n"
         "cat K AE T\n"
         "come K AH M\n"
         "day D EY\n"
         "do D UW\n"
         "dog D AO G\n"
         "each IY CH\n"
         "for F AO R\n"
         "from F R AH M\n"
         "get G EH T\n"
         "go G OW\n"
         "good G UH D\n"
         "have HH AE V\n"
         "he HH IY\n"
         "her HH ER\n"
         "how HH AW\n"
         "i AY\n"
         "in IH N\n"
         "is IH Z\n"
         "it IH T\n"
         "jump JH AH M P\n"
         "like L AY K\n"
         "make M EY K\n"
         "my M AY\n"
         "no N OW\n"
         "of AH V\n"
         "one W AH N\n"
         "read R IY D\n"
         "read R EH D\n"
         "she SH IY\n"
         "sing S IH NG\n"
         "the DH AH\n"
         "the DH IY\n"
         "thing TH IH NG\n"
         "to T UW\n"
         "usual Y UW ZH UW AH L\n"
         "we W IY\n"
         "with W IH DH\n"
         "yes Y EH S\n"
         "you Y UW\n";
}

// Three more words, as lines of the text and as the slots of an append.
struct NewWord {
  const char* word;
  std::vector<const char*> prns;
};
inline const std::vector<NewWord>& new_words() {
  static const std::vector<NewWord> w = {
      {"cats", {"K AE T S"}},
      {"garage", {"G ER AA ZH", "G ER AA JH"}},
      {"oh", {"OW"}},
  };
  return w;
}
inline std::string new_words_text() {
  std::string s;
  for (const NewWord& w : new_words()) {
    for (const char* p : w.prns) s += std::string(w.word) + " " + p + "\n";
  }
  return s;
}
inline std::vector<char> slots_of(const NewWord& w) {
  std::vector<char> slots(768 * w.prns.size(), '\0');
  for (std::size_t i = 0; i < w.prns.size(); ++i) std::snprintf(slots.data() + 768 * i, 768, "%s", w.prns[i]);
  return slots;
}

// A trigram model over words of dict50.
inline std::string trigram_arpa() {
  return "\\data\\\n"
         "ngram 1=10\n"
         "ngram 2=9\n"
         "ngram 3=4\n"
         "\n"
         "\\1-grams:\n"
         "-1.0 <s> -0.5\n"
         "-1.2 </s>\n"
         "-1.5 the -0.3\n"
         "-1.7 cat -0.2\n"
         "-1.7 dog -0.2\n"
         "-2.0 read -0.1\n"
         "-2.0 a -0.4\n"
         "-2.1 book\n"
         "-2.2 i -0.25\n"
         "-99 usual\n"
         "\n"
         "\\2-grams:\n"
         "-0.3 <s> the -0.1\n"
         "-0.6 <s> i -0.2\n"
         "-0.4 the dog -0.1\n"
         "-0.5 the cat -0.15\n"
         "-0.2 i read -0.05\n"
         "-0.7 read a\n"
         "-0.3 a book\n"
         "-0.2 cat </s>\n"
         "-0.2 book </s>\n"
         "\n"
         "\\3-grams:\n"
         "-0.1 <s> the cat\n"
         "-0.2 <s> i read\n"
         "-0.15 i read a\n"
         "-0.05 read a book\n"
         "\n"
         "\\end\\\n";
}

}  // namespace trellis_fixture
