/*
 * Keeps one Xerces DOM document, its root element and a set of memory pools, and offers tree
 * operations on the document's elements. Attribute values also exist as private_attr records taken
 * from the pools and attached to an element as user data under the attribute's name. Reading and
 * removing values therefore go by the record rather than by the DOM attribute. A document must
 * exist, through create_root or set_document, before import_node can bring in nodes. Releasing the
 * document leaves element pointers handed out earlier dangling.
 */
#include "engine/data/datatrees/data_mgr_impl.h"

#include <cstdio>
#include <cstring>

#include <xercesc/dom/DOM.hpp>

#include "engine/data/pools/heap_mgr.h"
#include "engine/data/datatrees/node_records.h"
#include "engine/data/datatrees/xml_platform.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"

namespace x = XERCES_CPP_NAMESPACE;
using datatrees::k_mark;

namespace {

// Gives null for a text or comment node as well as for null, so a null from the navigation methods
// below does not prove that there is no node at that place.
DOMElement* as_element(DOMNode* n) {
  return n && n->getNodeType() == DOMNode::ELEMENT_NODE ? static_cast<DOMElement*>(n) : nullptr;
}

}  // namespace

data_mgr_impl::data_mgr_impl() = default;

data_mgr_impl::~data_mgr_impl() {
  // The document goes first, while the pool records its nodes point to still exist.
  release_document();
  delete pools_;
}

heap_mgr* data_mgr_impl::pools() {
  // Made on first use with a non-throwing new, so callers must be ready for null.
  if (!pools_) pools_ = new (std::nothrow) heap_mgr;
  return pools_;
}

data_mgr_impl::private_attr* data_mgr_impl::new_record() {
  private_attr_pool* pool = attr_pool_of(pools());
  private_attr* rec = pool ? pool->alloc() : nullptr;
  // Resets the record to default values, whatever the pool's memory held.
  if (rec) *rec = private_attr();
  return rec;
}

elem_pool_no_reuserable<DOMElement*>* data_mgr_impl::node_arrays() {
  heap_mgr* heap = pools();
  return heap ? heap->get_pool<elem_pool_no_reuserable<DOMElement*>>(20, 10) : nullptr;
}

DOMDocument* data_mgr_impl::make_document(const char16_t* name) {
  if (!datatrees::xml_start()) return nullptr;
  return datatrees::new_document(name);
}

void data_mgr_impl::release_document() {
  DOMDocument* doc = doc_;
  // The members are nulled before the document is freed, so neither is left pointing into it.
  doc_ = nullptr;
  root_ = nullptr;
  datatrees::release_document(doc);
}

void data_mgr_impl::set_document(DOMDocument* doc) {
  release_document();
  doc_ = doc;
  root_ = doc ? doc->getDocumentElement() : nullptr;
}

int data_mgr_impl::reset() { return clear(); }

// Keeps the pools_ object for reuse and leaves the output rules set.
int data_mgr_impl::clear() {
  if (pools_) pools_->release();
  dormant_.clear();
  xml_cache_.clear();
  release_document();
  return scom::ret_code(scom::ec::ok);
}

int data_mgr_impl::create_root(const char* name, DOMElement** out, void* heap) {
  // An existing root is handed back before the arguments are checked, so here name and out may
  // both be null.
  if (root_) {
    if (out) *out = root_;
    return scom::ret_code(scom::ec::already_exists);
  }
  if (!name || !out) return scom::ret_code(scom::ec::invalid_arg);
  const std::u16string wname = scom::a2w(name);
  // A name that converts to an empty string ends in the same out_of_memory code as a document that
  // could not be made.
  DOMDocument* doc = wname.empty() ? nullptr : make_document(wname.c_str());
  if (!doc) return scom::ret_code(scom::ec::out_of_memory);
  set_document(doc);
  root_->setUserData(u"serialize", k_mark, nullptr);
  root_->setUserData(u"output", k_mark, nullptr);
  if (heap) root_->setUserData(u"heap_mgr", heap, nullptr);
  *out = root_;
  return scom::ret_code(scom::ec::ok);
}

DOMElement* data_mgr_impl::get_root() { return root_; }

int data_mgr_impl::get_node_name(DOMElement* node, char* out, int capacity) {
  if (!node || !out) return scom::ret_code(scom::ec::invalid_arg);
  const std::string name = scom::w2a(node->getNodeName());
  // The terminator needs room too: a name of 4 characters is refused at capacity 4 and fits at 5.
  if (capacity <= 0 || name.size() >= static_cast<std::size_t>(capacity))
    return scom::ret_code(scom::ec::caller_buffer_too_small);
  std::memcpy(out, name.c_str(), name.size() + 1);
  return scom::ret_code(scom::ec::ok);
}

int data_mgr_impl::remove_value(DOMElement* node, const char* name) {
  if (!node || !name) return scom::ret_code(scom::ec::invalid_arg);
  const std::u16string wname = scom::a2w(name);
  // Presence is judged by the user data; an attribute without any under this name counts as not
  // found and stays.
  if (wname.empty() || !node->getUserData(wname.c_str())) return scom::ret_code(scom::ec::data_not_found);
  // Setting null user data drops the key from the node; the record itself is not handed back here.
  node->setUserData(wname.c_str(), nullptr, nullptr);
  if (node->hasAttribute(wname.c_str())) node->removeAttribute(wname.c_str());
  return scom::ret_code(scom::ec::ok);
}

int data_mgr_impl::remove_text(DOMElement* node) { return remove_value(node, k_text_key); }

bool data_mgr_impl::has_children(DOMElement* node) { return node && node->hasChildNodes(); }

DOMElement* data_mgr_impl::first_child(DOMElement* node) { return node ? as_element(node->getFirstChild()) : nullptr; }

DOMElement* data_mgr_impl::child_at(DOMElement* node, int index) {
  if (!node || index < 0) return nullptr;
  x::DOMNodeList* children = node->getChildNodes();
  if (!children || static_cast<XMLSize_t>(index) >= children->getLength()) return nullptr;
  return as_element(children->item(static_cast<XMLSize_t>(index)));
}

// Counts nodes of every type, text and comments included, so child_at can return null for an index
// below this count.
int data_mgr_impl::child_count(DOMElement* node) {
  if (!node) return 0;
  x::DOMNodeList* children = node->getChildNodes();
  return children ? static_cast<int>(children->getLength()) : 0;
}

DOMElement* data_mgr_impl::last_child(DOMElement* node) { return node ? as_element(node->getLastChild()) : nullptr; }

DOMNode* data_mgr_impl::parent_of(DOMElement* node) { return node ? node->getParentNode() : nullptr; }

DOMElement* data_mgr_impl::prev_sibling(DOMElement* node) {
  return node ? as_element(node->getPreviousSibling()) : nullptr;
}

DOMElement* data_mgr_impl::next_sibling(DOMElement* node) { return node ? as_element(node->getNextSibling()) : nullptr; }

int data_mgr_impl::remove_children(DOMElement* node) {
  if (!node) return scom::ret_code(scom::ec::invalid_arg);
  while (DOMNode* child = node->getFirstChild()) node->removeChild(child);
  return scom::ret_code(scom::ec::ok);
}

int data_mgr_impl::delete_node(DOMElement** node) {
  if (!node || !*node) return scom::ret_code(scom::ec::invalid_arg);
  if (*node == root_) {
    // Deleting the root releases the whole document, and with it every other node.
    release_document();
  } else if (DOMNode* parent = (*node)->getParentNode()) {
    parent->removeChild(*node);
  }
  *node = nullptr;
  return scom::ret_code(scom::ec::ok);
}

// The copy has no parent until it is inserted, and the DOM does not carry user data over to it.
DOMElement* data_mgr_impl::clone_node(DOMElement* node, bool deep) {
  if (!node) return nullptr;
  return as_element(node->cloneNode(deep));
}

// Importing does not bring user data along, so the records are looked up in source by attribute
// name and duplicated from this manager's own pool. Only the one element is handled, not its
// descendants.
void data_mgr_impl::copy_records(DOMElement* copy, DOMElement* source) {
  x::DOMNamedNodeMap* attrs = copy->getAttributes();
  const XMLSize_t n = attrs ? attrs->getLength() : 0;
  for (XMLSize_t i = 0; i < n; ++i) {
    const XMLCh* name = attrs->item(i)->getNodeName();
    private_attr* from = datatrees::record_of(source, name);
    if (!from) continue;
    private_attr* rec = new_record();
    // When the pool is exhausted the remaining attributes stay without records, and import_node
    // still returns the copy.
    if (!rec) return;
    *rec = *from;
    copy->setUserData(name, rec, nullptr);
  }
}

DOMElement* data_mgr_impl::import_node(DOMElement* node, bool deep) {
  if (!node || !doc_) return nullptr;
  DOMElement* copy = nullptr;
  try {
    copy = as_element(doc_->importNode(node, deep));
  } catch (const x::DOMException&) {
    return nullptr;
  }
  if (copy && node->hasAttributes()) copy_records(copy, node);
  return copy;
}

void data_mgr_impl::insert_child(DOMElement* parent, DOMElement* child, int index) {
  if (!parent || !child) return;
  try {
    // Any index outside the present children appends: with 3 children, -1 and 3 both append, while
    // 1 inserts before the second.
    if (index < 0 || index >= child_count(parent))
      parent->appendChild(child);
    else
      parent->insertBefore(child, parent->getChildNodes()->item(static_cast<XMLSize_t>(index)));
  } catch (const x::DOMException&) {
    // A node of another document or an ancestor of parent stays where it is.
  }
}

bool data_mgr_impl::keep_value_out(const char*, void*, DOMElement*) { return false; }

void data_mgr_impl::add_neighbour_texts(DOMElement*, DOMElement*) {}

// Returns the number of entries erased, not a ret_code.
int data_mgr_impl::forget_dormant_object(const void* data) { return static_cast<int>(dormant_.erase(data)); }

// Only the pointer is stored, so the list must outlive its use here.
void data_mgr_impl::set_output_rules(const output_rule_list* rules) { rules_ = rules; }

const output_rule_list* data_mgr_impl::output_rules() { return rules_; }

bool data_mgr_impl::is_dormant(const void* data) { return !dormant_.empty() && dormant_.count(data) != 0; }

// ---- positions of an XML fragment -------------------------------------------------------------

int data_mgr_impl::shift_position_step(const std::u16string& text, std::size_t* at, std::u16string* out, int offset,
                                       bool zero_keeps) {
  // Copies the attribute up to and including its opening quote, then reads the digits.
  std::size_t i = *at;
  while (i < text.size() && text[i] != u'"') out->push_back(text[i++]);
  if (i >= text.size()) {
    *at = i;  // no quoted value follows
    return 0;
  }
  out->push_back(text[i++]);
  long value = 0;
  int digits = 0;
  for (; i < text.size() && text[i] != u'"'; ++i) {
    // Counts every character between the quotes, digit or not; a ninth one fails, which keeps
    // value at 99999999 or less.
    if (++digits > 8) return -1;
    if (text[i] >= u'0' && text[i] <= u'9') value = value * 10 + (text[i] - u'0');
  }
  char number[24];
  if (zero_keeps && value == 0) {
    std::snprintf(number, sizeof number, "0");
  } else {
    // With offset 5, "12" becomes "17".
    std::snprintf(number, sizeof number, "%ld", value + offset);
  }
  for (const char* p = number; *p; ++p) out->push_back(static_cast<char16_t>(*p));
  *at = i;  // the closing quote is copied by the scan
  // 1 tells shift_positions that a zero position was kept, so the next length has to take the
  // offset instead.
  return zero_keeps && value == 0 ? 1 : 0;
}

// Adds offset to the quoted pos values, except that a zero pos stays and the next len grows. With
// offset 5, pos="0" len="10" becomes pos="0" len="15", and pos="10" becomes pos="15".
int data_mgr_impl::shift_positions(std::u16string* text, int offset) {
  if (!text) return scom::ret_code(scom::ec::invalid_arg);
  const std::u16string& in = *text;
  std::u16string out;
  out.reserve(in.size() * 2);
  bool zero_pending = false;
  std::size_t i = 0;
  while (i + 3 <= in.size()) {
    if (in.compare(i, 3, u"pos") == 0) {
      // Copying one letter is enough, as the step copies the rest of the name up to the quote.
      out.push_back(in[i++]);
      const int rc = shift_position_step(in, &i, &out, offset, true);
      if (rc < 0) return -1;
      if (rc == 1) zero_pending = true;
    } else if (zero_pending && in.compare(i, 3, u"len") == 0) {
      out.push_back(in[i++]);
      if (shift_position_step(in, &i, &out, offset, false) < 0) return -1;
      // One zero position extends one length; later lengths are copied unchanged until another
      // zero position appears.
      zero_pending = false;
    } else {
      out.push_back(in[i++]);
    }
  }
  // Adds the last characters, at most two, which are too few to match a name.
  out.append(in, i, std::u16string::npos);
  // in refers to *text, so the result is swapped in only after the scan; a failure before this
  // leaves the text as it was.
  text->swap(out);
  return scom::ret_code(scom::ec::ok);
}

int data_mgr_impl::read_node_text(const char* name, std::string* out, DOMElement* node) {
  if (!node || !name || !out) return scom::ret_code(scom::ec::invalid_arg);
  const std::u16string wname = scom::a2w(name);
  const private_attr* rec = wname.empty() ? nullptr : datatrees::record_of(node, wname.c_str());
  if (!rec) return scom::ret_code(scom::ec::data_not_found);
  // A negative size is treated as zero, which yields an empty text and ok.
  const std::size_t size = rec->size > 0 ? static_cast<std::size_t>(rec->size) : 0;
  if (!rec->data || size == 0) {
    out->clear();
  } else {
    // The stored size includes one closing byte, so size 6 gives 5 characters.
    out->assign(static_cast<const char*>(rec->data), size - 1);
  }
  return scom::ret_code(scom::ec::ok);
}
