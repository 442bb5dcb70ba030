#pragma once
// SubVocab: a subset of another vocabulary's words under the same indices (the models keep their
// noise words in one). It starts empty; adding a word adds it to the parent too.
#include "engine/lm/vocab.h"

namespace ngramkit {

class SubVocab : public Vocab {
 public:
  // Makes the parent the output vocabulary; the subset holds no word (the four special index
  // fields are NoIndex).
  explicit SubVocab(Vocab& parent);

  // Adds the word to the parent, then its index here.
  WordIndex insertWord(WordString word) override;
  // Adds the parent's word of index here under the same index; NoIndex when the parent has none.
  virtual WordIndex insertWord(WordIndex index);
  bool& unknownIsWord() override { return parent_.unknownIsWord(); }
  bool& lowerCase() override { return parent_.lowerCase(); }
  WordString& metaWordPrefix() override { return parent_.metaWordPrefix(); }

  Vocab& parentVocab() { return parent_; }

 private:
  Vocab& parent_;
};

}  // namespace ngramkit
