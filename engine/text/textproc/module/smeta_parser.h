#pragma once
// The reader of the front end's XML result: the nested "snode" levels become sentences (level 5)
// with their words (level 1, text and pinyin) and syllables (level 0: one character, its pinyin
// and, for the first syllable of each level-3 phrase, the phrase's "levelscore"). The document is
// parsed by the data manager's "si_xml_parser", made with the reader and given back with it.
#include <string>
#include <vector>

#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END

class si_xml_parser_i;

namespace textproc {

struct smeta_word {
  std::string text;    // GBK
  std::string pinyin;  // the units' pinyin run together, each with its tone digit
};

struct smeta_syllable {
  std::string text;    // one GBK character
  std::string pinyin;  // with its tone digit
  float score = 0;     // the phrase's levelscore on its first syllable, else 0
};

struct smeta_sentence {
  std::string text;
  std::vector<smeta_word> words;
  std::vector<smeta_syllable> syllables;
};

class smeta_parser {
 public:
  smeta_parser();
  ~smeta_parser();
  smeta_parser(const smeta_parser&) = delete;
  smeta_parser& operator=(const smeta_parser&) = delete;

  // Reads a zero-terminated GBK document into the sentence list (emptied first): 0, or
  // 0x80000000 when a text cannot be converted, a sentence node is empty, the reader has no XML
  // parser or the document does not parse (the sentences read before stay).
  int parse_xml(const char* document);
  std::vector<smeta_sentence> sentences() const { return sentences_; }
  // The value of element's attribute name, empty when absent.
  std::string get_attribute(const XERCES_CPP_NAMESPACE::DOMElement* element, const char* name) const;
  bool has_parser() const { return parser_ != nullptr; }

 private:
  si_xml_parser_i* parser_ = nullptr;
  std::vector<smeta_sentence> sentences_;
};

}  // namespace textproc
