// The trie instances of the counts, compiled once here.
#include "engine/lm/trie.h"

namespace ngramkit {

template class Trie<WordIndex, std::uint32_t>;
template class Trie<WordIndex, double>;
template class TrieLevelIter<WordIndex, std::uint32_t>;
template class TrieLevelIter<WordIndex, double>;

}  // namespace ngramkit
