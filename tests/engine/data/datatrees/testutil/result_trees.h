#pragma once
// Tests only: data trees shaped like the evaluation results of the three reading categories, as
// the engine's modules leave them, and their result texts. The texts are checked in as the
// result samples the client's result reader is tested on (testdata/result_<category>.xml).
#include <deque>
#include <string>
#include <vector>

#include "engine/data/pools/heap_mgr.h"
#include "tests/engine/data/datatrees/testutil/trees.h"

namespace datatrees_test {

// A result tree and the values it points at (kept alive with it).
class result_tree {
 public:
  plain_tree tree;

  // The root's result XML as get_xml gives it.
  std::string xml() {
    const int size = tree.get_xml_size(0, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    if (size > 0) tree.get_xml(text.data(), size, 0, nullptr);
    return text;
  }

  DOMElement* root(const char* category) {
    DOMElement* r = nullptr;
    tree.create_root(category, &r, nullptr);
    return r;
  }
  void text(DOMElement* n, const char* name, const std::string& value) {
    texts_.push_back(value);
    put_text(heap_, n, name, texts_.back(), 0x101);
  }
  void number(DOMElement* n, const char* name, float value) {
    floats_.push_back(value);
    put(heap_, n, name, 3, 0x101, &floats_.back(), 4);
  }
  void integer(DOMElement* n, const char* name, std::int32_t value) {
    ints_.push_back(value);
    put(heap_, n, name, 1, 0x101, &ints_.back(), 4);
  }
  void flag(DOMElement* n, const char* name, bool value) {
    bools_.push_back(value ? 1 : 0);
    put(heap_, n, name, 6, 0x101, &bools_.back(), 1);
  }
  // The seven values of a scored paper.
  void scores(DOMElement* n, float accuracy, float fluency, float integrity, float standard, float total,
              const std::string& content, bool rejected) {
    number(n, "accuracy_score", accuracy);
    number(n, "fluency_score", fluency);
    number(n, "integrity_score", integrity);
    number(n, "standard_score", standard);
    number(n, "total_score", total);
    text(n, "content", content);
    flag(n, "is_rejected", rejected);
  }
  struct syll_spec {
    const char* content;
    std::int32_t accent, error;
  };
  DOMElement* word(DOMElement* sentence, const std::string& content, float total, std::int32_t message,
                   const std::vector<syll_spec>& sylls) {
    DOMElement* w = child(sentence, "word");
    text(w, "content", content);
    number(w, "total_score", total);
    integer(w, "dp_message", message);
    for (const syll_spec& s : sylls) {
      DOMElement* y = child(w, "syll");
      text(y, "content", s.content);
      integer(y, "syll_accent", s.accent);
      integer(y, "serr_msg", s.error);
    }
    return w;
  }

 private:
  heap_mgr heap_;
  std::deque<std::string> texts_;
  std::deque<float> floats_;
  std::deque<std::int32_t> ints_;
  std::deque<unsigned char> bools_;
};

// A read_sentence evaluation: the outer element with the engine version, the recognised paper
// below "rec_paper" as an inner read_sentence element with the scores, its sentence and words
// (silence and a word left out of the alignment among them) with their syllables.
inline void build_read_sentence(result_tree& r) {
  DOMElement* root = r.root("read_sentence");
  r.text(root, "version", "6.5.0");
  DOMElement* paper = child(child(root, "rec_paper"), "read_sentence");
  r.scores(paper, 85.5f, 90, 100, 88, 87.25f, "good morning everyone", false);
  DOMElement* sentence = child(paper, "sentence");
  r.text(sentence, "content", "good morning everyone");
  r.number(sentence, "total_score", 87.25f);
  r.word(sentence, "sil", 0, 0, {});
  r.word(sentence, "good", 92.5f, 0, {{"g uh d", 1, 0}});
  r.word(sentence, "morning", 80, 0, {{"m ao r", 1, 2048}, {"n ih ng", 0, 0}});
  r.word(sentence, "uh", 0, 32, {{"ah", 0, 0}});
  r.word(sentence, "everyone", 88, 0, {{"eh v", 1, 0}, {"r iy", 0, 0}, {"w ah n", 0, 0}});
  r.word(sentence, "sil", 0, 0, {});
}

// A read_chapter evaluation of two sentences, with silence and a filler word.
inline void build_read_chapter(result_tree& r) {
  DOMElement* root = r.root("read_chapter");
  r.text(root, "version", "6.5.0");
  DOMElement* paper = child(child(root, "rec_paper"), "read_chapter");
  r.scores(paper, 78, 82.5f, 95, 80, 81.75f, "the cat sat. it was happy.", false);
  const char* sentences[2][3] = {{"the", "cat", "sat"}, {"it", "was", "happy"}};
  for (int s = 0; s < 2; ++s) {
    DOMElement* sentence = child(paper, "sentence");
    r.text(sentence, "content", s == 0 ? "the cat sat" : "it was happy");
    r.word(sentence, "sil", 0, 0, {});
    for (int w = 0; w < 3; ++w) r.word(sentence, sentences[s][w], 70.0f + 5 * w + s, 0, {{sentences[s][w], 1, 0}});
    if (s == 0) r.word(sentence, "fil", 0, 0, {});
  }
}

// A read_word evaluation of "banana" whose second syllable carries a stress error.
inline void build_read_word(result_tree& r) {
  DOMElement* root = r.root("read_word");
  r.text(root, "version", "6.5.0");
  DOMElement* paper = child(child(root, "rec_paper"), "read_word");
  r.number(paper, "accuracy_score", 72.5f);
  r.number(paper, "total_score", 70);
  r.flag(paper, "is_rejected", false);
  DOMElement* sentence = child(paper, "sentence");
  r.word(sentence, "banana", 70, 0, {{"b ah", 0, 0}, {"n ae", 1, 2048}, {"n ah", 0, 0}});
}

}  // namespace datatrees_test
