#pragma once
// The sentence encoder's tokenizer: BERT's basic split (control characters dropped, blanks, each
// punctuation mark and each CJK ideograph a token of its own; lower case and accents folded when
// the model is uncased) and then WordPiece over the model's own vocab.txt (one token a line, its
// id the line's index): each word the longest vocabulary pieces from its start, pieces after the
// first written "##piece", a word that cannot be covered (or of more than 100 characters) the
// unknown token. The ids of one text are [CLS] pieces... [SEP], cut to the model's length.
//
// Accent folding covers the Latin letters of U+00C0-U+017F (the letters a paper or a name may
// carry); other letters pass as they are (their vocabulary pieces, else the unknown token).
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace sbert {

class wordpiece {
 public:
  // Reads vocab.txt. False and *error (naming the file and the line) when it cannot be read, is
  // empty, holds a token twice or lacks one of [CLS], [SEP], [UNK], [PAD].
  bool load(const std::string& vocab_path, bool lower_case, std::string* error);

  // The word pieces of text (no [CLS]/[SEP]), as texts: for tests and the log.
  std::vector<std::string> pieces(const std::string& text) const;
  // [CLS], the pieces' ids, [SEP]; at most max_tokens ids in all (the pieces cut, [SEP] kept).
  std::vector<int> encode(const std::string& text, std::size_t max_tokens) const;

  int size() const { return static_cast<int>(tokens_.size()); }
  int id_of(const std::string& token) const;
  const std::string& token(int id) const { return tokens_[static_cast<std::size_t>(id)]; }
  int cls() const { return cls_; }
  int sep() const { return sep_; }
  int unk() const { return unk_; }
  int pad() const { return pad_; }

  // The basic split of text into words (UTF-8), folded as the model's case asks.
  std::vector<std::string> basic_words(const std::string& text) const;

 private:
  void word_pieces(const std::string& word, std::vector<int>* out) const;

  std::vector<std::string> tokens_;
  std::unordered_map<std::string, int> ids_;
  bool lower_case_ = true;
  int cls_ = -1, sep_ = -1, unk_ = -1, pad_ = -1;
};

}  // namespace sbert
