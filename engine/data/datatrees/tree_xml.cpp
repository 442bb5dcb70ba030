// The result XML of a data tree: the requested node is imported into an output document under a
// wrapper element ("xml_result" for results, "output" for files), the copy is pruned against its
// source by the marks and the output rules, each surviving value is rendered as text by its type,
// and the shared writer turns the document into pretty-printed text, labelled and sent out as
// UTF-8.
#include <cstdio>
#include <cstring>
#include <vector>

#include <xercesc/dom/DOM.hpp>

#include "engine/data/datatrees/data_mgr_impl.h"
#include "engine/data/datatrees/node_records.h"
#include "engine/data/datatrees/xml_platform.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"
#include "platform/win/file.h"

namespace x = XERCES_CPP_NAMESPACE;

namespace {

using private_attr = data_mgr_impl::private_attr;

std::u16string ascii(const char* text) {
  std::u16string out;
  for (const char* p = text; *p; ++p) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
  return out;
}

// The text form of a value by its type code; empty for raw bytes, unknown codes and data too
// short for its type. A narrow text has its double quotes turned into single quotes where it is
// stored.
std::u16string render(private_attr* rec) {
  if (!rec->data || rec->size <= 0) return {};
  char number[64];
  std::int32_t i = 0;
  float f = 0;
  switch (rec->type) {
    case 1:
    case 2:
    case 7:
      if (rec->size < 4) return {};
      std::memcpy(&i, rec->data, 4);
      std::snprintf(number, sizeof number, "%d", i);
      return ascii(number);
    case 3:
      if (rec->size < 4) return {};
      std::memcpy(&f, rec->data, 4);
      std::snprintf(number, sizeof number, "%f", static_cast<double>(f));
      return ascii(number);
    case 5: {
      char* text = static_cast<char*>(rec->data);
      const std::size_t length = ::strnlen(text, static_cast<std::size_t>(rec->size));
      for (std::size_t i = 0; i < length; ++i)
        if (text[i] == '"') text[i] = '\'';
      std::u16string wide;
      datatrees::narrow_to_wide(text, length, &wide);
      return wide;
    }
    case 6:
      return *static_cast<const unsigned char*>(rec->data) ? u"true" : u"false";
    default:
      return {};
  }
}

// Every occurrence of "read_sentence" but the first and the last becomes "read_chapter": the
// outer element of that name keeps its tags, inner ones change. For a text whose outer element
// has that name.
void rename_inner_sentences(std::u16string* text) {
  static constexpr std::u16string_view k_from = u"read_sentence", k_to = u"read_chapter";
  std::vector<std::size_t> at;
  for (std::size_t p = text->find(k_from); p != std::u16string::npos; p = text->find(k_from, p + k_from.size()))
    at.push_back(p);
  if (at.size() < 3) return;
  std::u16string out;
  out.reserve(text->size());
  std::size_t from = 0;
  for (std::size_t i = 1; i + 1 < at.size(); ++i) {
    out.append(*text, from, at[i] - from);
    out.append(k_to);
    from = at[i] + k_from.size();
  }
  out.append(*text, from, std::u16string::npos);
  text->swap(out);
}

}  // namespace

bool data_mgr_impl::element_passes(DOMNode* source) {
  if (!datatrees::mark_is_set(source, u"output")) return false;
  if (!rules_) return true;
  const std::string name = scom::w2a(source->getNodeName());
  for (const output_rule& rule : *rules_)
    if (rule.element == name) return true;
  return false;
}

bool data_mgr_impl::value_passes(DOMElement* copy, const std::string& name, const private_attr* record) {
  if (!(record->flags & k_flag_xml)) return false;
  if (!rules_) return true;
  const std::string element = scom::w2a(copy->getNodeName());
  for (const output_rule& rule : *rules_) {
    if (rule.element != element) continue;
    bool in_scope = false;
    for (DOMNode* n = copy; n; n = n->getParentNode()) {
      if (scom::w2a(n->getNodeName()) == rule.scope) {
        in_scope = true;
        break;
      }
      if (n->getNodeType() == DOMNode::DOCUMENT_NODE) break;
    }
    if (!in_scope) continue;
    for (const std::string& attribute : rule.attributes)
      if (attribute == name) return true;
  }
  return false;
}

void data_mgr_impl::convert_values(DOMElement* copy, DOMElement* source) {
  std::vector<std::u16string> dropped;
  x::DOMNamedNodeMap* attrs = copy->getAttributes();
  for (XMLSize_t i = 0; attrs && i < attrs->getLength(); ++i) {
    DOMNode* attr = attrs->item(i);
    const XMLCh* wname = attr->getNodeName();
    private_attr* rec = datatrees::record_of(source, wname);
    if (!rec) continue;  // a plain attribute stays as imported
    const std::string name = scom::w2a(wname);
    // Only an object value hands its object on; any other value (a text or bytes read from a
    // block under an object's name) is no object.
    const bool object = (rec->flags & k_flags_object) == k_flags_object;
    if (!keep_value_out(name.c_str(), object ? rec->data : nullptr, copy) && value_passes(copy, name, rec)) {
      const std::u16string text = render(rec);
      if (name == k_text_key) {
        // Appended after the element children, so the pruning walk still pairs them.
        copy->appendChild(copy->getOwnerDocument()->createTextNode(text.c_str()));
      } else {
        attr->setNodeValue(text.c_str());
      }
    } else {
      dropped.emplace_back(wname);
    }
  }
  for (const std::u16string& name : dropped) copy->removeAttribute(name.c_str());
}

void data_mgr_impl::prune_copy(DOMNode* copy, DOMNode* source, bool deep) {
  if (!copy || !source) return;
  if (deep && copy->getNodeType() == DOMNode::ELEMENT_NODE && copy->hasAttributes() &&
      source->getNodeType() == DOMNode::ELEMENT_NODE)
    convert_values(static_cast<DOMElement*>(copy), static_cast<DOMElement*>(source));
  if (deep) {
    std::int32_t message = -1;
    const private_attr* rec = datatrees::record_of(source, u"dp_message");
    if (rec && rec->data && rec->size >= 4) std::memcpy(&message, rec->data, 4);
    if (message == 16) deep = false;
  }
  DOMNode* c = copy->getFirstChild();
  for (DOMNode* o = source->getFirstChild(); o && c;) {
    if (c == skip_node_) {
      skip_node_ = nullptr;
      c = c->getNextSibling();
      continue;
    }
    DOMNode* next = c->getNextSibling();
    if (deep && element_passes(o))
      prune_copy(c, o, deep);
    else
      copy->removeChild(c);
    c = next;
    o = o->getNextSibling();
  }
}

std::string data_mgr_impl::make_xml(DOMElement* node, const char16_t* wrapper, bool rename) {
  DOMDocument* out = make_document(wrapper);
  if (!out) return {};
  std::u16string text;
  try {
    DOMNode* copy = out->importNode(node, true);
    out->getDocumentElement()->appendChild(copy);
    skip_node_ = nullptr;
    prune_copy(copy, node, true);
    skip_node_ = nullptr;
    datatrees::write_text(out, &text);
  } catch (const x::DOMException&) {
    text.clear();
  }
  datatrees::release_document(out);
  // The writer labels its UTF-16 string; the text goes out as UTF-8.
  const std::size_t label = text.find(u"UTF-16");
  if (label != std::u16string::npos) text.replace(label, 6, u"UTF-8");
  // Only an outer element of that name keeps the renamed tags paired: below another element (a
  // paper of several systems' sentence papers) two inner ones would lose their pairing.
  if (rename && std::u16string_view(node->getNodeName()) == u"read_sentence") rename_inner_sentences(&text);
  std::string utf8;
  datatrees::wide_to_utf8(text, &utf8);
  return utf8;
}

int data_mgr_impl::get_xml_size(int, DOMElement* node) {
  if (!root_) return 0;
  xml_cache_ = make_xml(node ? node : root_, u"xml_result", true);
  return static_cast<int>(xml_cache_.size());
}

int data_mgr_impl::get_xml(char* buffer, int length, int, DOMElement* node) {
  if (!buffer) return scom::ret_code(scom::ec::invalid_arg);
  if (length > 0) std::memset(buffer, 0, static_cast<std::size_t>(length));
  if (!root_) return scom::ret_code(scom::ec::fail);
  if (xml_cache_.empty()) xml_cache_ = make_xml(node ? node : root_, u"xml_result", true);
  if (length < 0 || static_cast<std::size_t>(length) < xml_cache_.size())
    return scom::ret_code(scom::ec::caller_buffer_too_small);
  std::memcpy(buffer, xml_cache_.data(), xml_cache_.size());
  return scom::ret_code(scom::ec::ok);
}

void data_mgr_impl::write_xml_file(const char* path, DOMElement* node) {
  if (!path || !*path || !root_) return;
  const std::string text = make_xml(node ? node : root_, u"output", false);
  std::string crlf;
  crlf.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') crlf.push_back('\r');
    crlf.push_back(c);
  }
  win::WriteFileBytes(win::ResolvePath(path), crlf);
}
