#pragma once
// The English word resources of the free-text features, built from WordNet (wordnet-base) and the
// Snowball English stemmer (libstemmer) over the decoder dictionary's words:
//   morph     word -> base form: the exception lists, else the detachment rules of WordNet's
//             morphology (a word that is itself a lemma keeps its form and gets no entry)
//   synonym   word -> the single-token lemmas of the first two senses of each of its parts of
//             speech, joined by "|" (only words the dictionary knows, at most 2047 bytes)
//   styma     word -> its Snowball stem (only where the stem differs)
//   idf_res   word -> ln(N / df) over the N glosses of WordNet (df: glosses holding the word)
// Keys are lower-case words of letters (and inner apostrophes or hyphens) of at most 31 bytes,
// the limit of the engine's dictionary and weight resources.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace wordres {

struct wordnet {
  // Per part of speech ("noun", "verb", "adj", "adv"): lemma -> synset offsets in sense order.
  std::map<std::string, std::map<std::string, std::vector<std::string>>> index;
  // Per part of speech: inflected form -> base forms.
  std::map<std::string, std::map<std::string, std::vector<std::string>>> exceptions;
  // Per part of speech: synset offset -> its words (lower case, multi-word lemmas included).
  std::map<std::string, std::map<std::string, std::vector<std::string>>> synsets;
  // Every gloss, lower case.
  std::vector<std::string> glosses;
};

// The parts of speech in the order the resources consult them.
const std::vector<std::string>& parts_of_speech();

// Reads index.<pos>, data.<pos> and <pos>.exc of dir: false with *error set when a file is missing.
bool read_wordnet(const std::string& dir, wordnet* out, std::string* error);

// The words of a decoder dictionary file (a word, then its phones, a line each) usable as keys.
std::set<std::string> read_dictionary_words(const std::string& path);
// Whether word can be a key: lower-case letters, inner apostrophes or hyphens, at most 31 bytes.
bool usable_key(const std::string& word);

std::map<std::string, std::string> build_morph(const wordnet& wn, const std::set<std::string>& words);
std::map<std::string, std::string> build_synonyms(const wordnet& wn, const std::set<std::string>& words);
std::map<std::string, std::string> build_stems(const std::set<std::string>& words);
std::map<std::string, float> build_idf(const wordnet& wn, const std::set<std::string>& words);
// The n most frequent gloss words (ties by word), with their counts.
std::vector<std::pair<std::string, int>> frequent_gloss_words(const wordnet& wn, std::size_t n);

// ---- the build tools' files and cache keys (wordres, crfmodel) ----
// A file's bytes ("" when it cannot be read), and writing them anew (false on failure).
std::string read_file(const std::string& path);
bool write_file(const std::string& path, const std::string& bytes);
// Folds bytes into a 64-bit FNV-1a hash (start from 1469598103934665603).
void fnv(std::uint64_t* h, const std::string& bytes);

// The text of a resource file: the head (name, type, description, entry count), then the entries.
std::string dictionary_text(const std::string& name, const std::string& description,
                            const std::map<std::string, std::string>& entries);
std::string weights_text(const std::string& name, const std::string& description,
                         const std::map<std::string, float>& entries);

}  // namespace wordres
