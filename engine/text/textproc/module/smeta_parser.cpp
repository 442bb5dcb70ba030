/*
 * Turns the front end's XML result, given as GBK text, into sentences with their words and
 * syllables. parse_xml converts the text to UTF-8, lets the si_xml_parser object build a DOM tree
 * and walks down its fixed nesting from "stree" to the single syllable. Node texts are converted
 * back to GBK on the way, while pinyin and scores come from attributes. The parser object is held
 * from constructor to destructor, but each document is closed before parse_xml returns.
 */
#include "engine/text/textproc/module/smeta_parser.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <xercesc/dom/DOM.hpp>

#include "engine/control/named/named.h"
#include "engine/data/datatrees/si_xml_parser_i.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/text/textproc/utf8togbk.h"

namespace x = XERCES_CPP_NAMESPACE;

namespace textproc {

namespace {

using scom::ret_code;
namespace ec = scom::ec;

// Takes the byte as unsigned: as a signed char, the high bytes of GBK characters would be negative
// and pass for blanks.
bool is_blank(unsigned char c) { return c <= 0x20; }

std::string trimmed(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && is_blank(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && is_blank(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// The first piece of a node text: cut at blanks, each piece trimmed, empty pieces dropped.
std::string first_piece(const std::string& text) {
  std::size_t start = 0;
  // The start may equal the size after a trailing blank; find and substr both accept that
  // position, and the loop then ends with an empty result.
  while (start <= text.size()) {
    const std::size_t cut = text.find(' ', start);
    const std::string piece = trimmed(text.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
    if (!piece.empty()) return piece;
    if (cut == std::string::npos) break;
    start = cut + 1;
  }
  return std::string();
}

// A node's text content (its own text and all below it) as GBK; false when it cannot be converted.
bool text_of(const x::DOMNode* node, std::string* out) {
  const XMLCh* text = node->getTextContent();
  if (!text) {
    out->clear();
    return true;
  }
  // The length is counted in UTF-16 units, but the converter is given bytes, hence the
  // multiplication below. Empty text is answered here without conversion, with the output cleared
  // because callers reuse one string for many nodes.
  const std::size_t units = x::XMLString::stringLen(text);
  if (units == 0) {
    out->clear();
    return true;
  }
  return wchar2gbk(reinterpret_cast<const char*>(text), units * sizeof(XMLCh), out) == 0;
}

bool named(const x::DOMNode* node, const char16_t* name) {
  const XMLCh* n = node->getNodeName();
  return n && std::u16string_view(n) == std::u16string_view(name);
}

bool is_text_node(const x::DOMNode* node) { return named(node, u"#text"); }

}  // namespace

// A constructor cannot return a code, so a missing parser object is only logged here; parse_xml
// and get_attribute test for it on each call.
smeta_parser::smeta_parser() {
  parser_ = static_cast<si_xml_parser_i*>(scom::data_mngr_create("si_xml_parser"));
  if (!parser_) log_error("smeta_parser get si_xml_parser_ failed!");
}

smeta_parser::~smeta_parser() {
  if (parser_) {
    parser_->close();
    scom::data_mngr_release("si_xml_parser", parser_);
  }
}

// An absent attribute and an empty one both give an empty string. Texts from to_text must go back
// through release_text, so the value is copied before it is released.
std::string smeta_parser::get_attribute(const x::DOMElement* element, const char* name) const {
  if (!element || !name || !parser_) return std::string();
  const x::DOMNamedNodeMap* attrs = element->getAttributes();
  if (!attrs) return std::string();
  for (XMLSize_t i = 0; i < attrs->getLength(); ++i) {
    const x::DOMNode* attr = attrs->item(i);
    char* attr_name = parser_->to_text(attr->getNodeName());
    const bool match = attr_name && std::strcmp(attr_name, name) == 0;
    if (attr_name) parser_->release_text(attr_name);
    if (!match) continue;
    char* value = parser_->to_text(attr->getNodeValue());
    std::string out = value ? value : "";
    if (value) parser_->release_text(value);
    return out;
  }
  return std::string();
}

// Earlier results are dropped first. A failure partway leaves the sentences finished up to then in
// sentences_, so the return code decides whether the list is complete.
int smeta_parser::parse_xml(const char* document) {
  sentences_.clear();
  if (!parser_) {
    log_error("smeta_parser::parse_xml has no si_xml_parser!");
    return ret_code(ec::fail);
  }
  if (!document) {
    log_error("smeta_parser::parse_xml convert xml_buf to utf8 failed!");
    return ret_code(ec::fail);
  }
  std::string utf8;
  const std::size_t length = std::strlen(document);
  if (length > 0 && gbk2utf8(document, length, &utf8) != 0) {
    log_error("smeta_parser::parse_xml convert xml_buf to utf8 failed!");
    return ret_code(ec::fail);
  }
  x::DOMDocument* doc = parser_->parse_buffer(utf8.data(), utf8.size());
  const x::DOMElement* root = doc ? doc->getDocumentElement() : nullptr;
  if (!root) {
    log_error("smeta_parser::parse_xml the front end's result does not parse!");
    parser_->close();
    return ret_code(ec::fail);
  }
  // Every failure below gives the document back before it answers.
  const auto fail = [&](const char* line) {
    if (line) log_error("%s", line);
    parser_->close();
    return ret_code(ec::fail);
  };
  std::string text;
  for (const x::DOMNode* child = root->getFirstChild(); child; child = child->getNextSibling()) {
    // The conversion comes before the name test, so text that cannot be converted fails the parse
    // even in a child that is not "stree".
    if (!text_of(child, &text)) return fail("smeta_parser::parse_xml convert content to gbk failed!");
    if (!named(child, u"stree")) continue;
    for (const x::DOMNode* l5 = child->getFirstChild(); l5; l5 = l5->getNextSibling()) {
      if (is_text_node(l5)) continue;
      if (!text_of(l5, &text)) return fail("smeta_parser::parse_xml convert content to gbk failed!");
      // A sentence element with only blank text fails the whole parse, without a log line of its
      // own.
      if (trimmed(text).empty()) return fail(nullptr);
      smeta_sentence sentence;
      sentence.text = first_piece(text);
      for (const x::DOMNode* l4 = l5->getFirstChild(); l4; l4 = l4->getNextSibling()) {
        if (is_text_node(l4)) continue;
        for (const x::DOMNode* l3 = l4->getFirstChild(); l3; l3 = l3->getNextSibling()) {
          if (is_text_node(l3)) continue;
          const std::string score_text = l3->getNodeType() == x::DOMNode::ELEMENT_NODE
                                             ? get_attribute(static_cast<const x::DOMElement*>(l3), "levelscore")
                                             : std::string();
          if (!text_of(l3, &text)) return fail("smeta_parser::parse_xml convert content to gbk failed!");
          // The levelscore belongs to the whole l3 element, so only the first syllable found below
          // it receives the score; the following ones keep their default.
          bool pending_score = true;
          const x::DOMNodeList* l3_children = l3->getChildNodes();
          // In indented XML the first child is the line break text and the second the first real
          // element. An element with fewer than two children adds no words.
          const x::DOMNode* l2 = l3_children && l3_children->getLength() > 1 ? l3_children->item(1) : nullptr;
          if (!l2) continue;
          for (const x::DOMNode* w = l2->getFirstChild(); w; w = w->getNextSibling()) {
            if (is_text_node(w)) continue;
            smeta_word word;
            if (w->getNodeType() == x::DOMNode::ELEMENT_NODE)
              word.pinyin = get_attribute(static_cast<const x::DOMElement*>(w), "py");
            if (!text_of(w, &text)) return fail("smeta_parser::parse_xml convert word_content to gbk failed!");
            word.text = first_piece(text);
            // The word is stored before its units are read, so a word without any still counts.
            // The syllables go into one flat list on the sentence, not into the word.
            sentence.words.push_back(word);
            for (const x::DOMNode* u = w->getFirstChild(); u; u = u->getNextSibling()) {
              if (is_text_node(u)) continue;
              smeta_syllable syllable;
              if (pending_score) {
                // A missing or non-numeric levelscore gives 0.
                syllable.score = static_cast<float>(std::strtod(score_text.c_str(), nullptr));
                pending_score = false;
              }
              if (u->getNodeType() == x::DOMNode::ELEMENT_NODE)
                syllable.pinyin = get_attribute(static_cast<const x::DOMElement*>(u), "py");
              if (!text_of(u, &text)) return fail("smeta_parser::parse_xml convert content_py to gbk failed!");
              // One character: the first two bytes; a one-byte unit loses the line break after it.
              syllable.text = text.substr(0, 2);
              // The second byte of a GBK character is 0x40 or higher, so this cannot cut a
              // character in half.
              while (!syllable.text.empty() && is_blank(static_cast<unsigned char>(syllable.text.back())))
                syllable.text.pop_back();
              sentence.syllables.push_back(syllable);
            }
          }
        }
      }
      sentences_.push_back(std::move(sentence));
    }
  }
  // The sentences hold their own string copies and no DOM pointers, so they outlast the document.
  parser_->close();
  return ret_code(ec::ok);
}

}  // namespace textproc
