#pragma once
// lmspecial: the sentences of the free-text features' special language model of package "en"
// ("lm_special", the trigram test of tri_gram_sacle): WordNet 3.0's gloss definitions and
// examples, and the texts of the free-text road's answers (tools/espeakset/lists/freetxt_road.tsv),
// each as lower-case words without punctuation. A sentence with a word the decoder dictionary
// lacks is left out: the model reads its words through that dictionary.
#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace lmspecial {

using sentence = std::vector<std::string>;

// The words of a text, lower case, punctuation dropped.
sentence words_of(const std::string& text);
// The text column of an espeakset list (name, voice, wpm, kind, text; '#' lines are notes) for
// the rows of kind "text".
std::vector<std::string> list_texts(const std::string& list);
// The first `most` gloss sentences of 3 to 30 words whose words are all in `known`, then every
// list text whose words are (the list's texts come in whole, whatever `most` says).
std::vector<sentence> select(const std::vector<std::string>& glosses, const std::vector<std::string>& texts,
                             const std::set<std::string>& known, std::size_t most);

}  // namespace lmspecial
