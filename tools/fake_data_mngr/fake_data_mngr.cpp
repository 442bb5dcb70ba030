#include "tools/fake_data_mngr/fake_data_mngr.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "engine/control/params/cfg_mngr.h"
#include "engine/data/datatrees/path_tree_mngr.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"

namespace fake_dm {

namespace x = XERCES_CPP_NAMESPACE;

namespace {

std::atomic<int> g_live_papers{0};

x::DOMDocument* new_document(const char16_t* root_name) {
  xml_init();
  x::DOMImplementation* impl = x::DOMImplementationRegistry::getDOMImplementation(u"Core");
  return impl->createDocument(nullptr, root_name, nullptr);
}

bool is_level(const x::DOMNode* n, const std::u16string& level) {
  return n && n->getNodeType() == x::DOMNode::ELEMENT_NODE && level == n->getNodeName();
}

// The next element after n in document order below top (n's own children first).
x::DOMNode* next_in_order(x::DOMNode* n, const x::DOMNode* top) {
  if (n->getFirstChild()) return n->getFirstChild();
  while (n && n != top) {
    if (n->getNextSibling()) return n->getNextSibling();
    n = n->getParentNode();
  }
  return nullptr;
}

// ---- binary form of a paper tree ------------------------------------------------------------
// "PINF", then the root element: tag, attribute count, (name, value)..., child count, children.
// Texts are a 32-bit unit count and UTF-16 units; numbers are 32-bit little-endian.
constexpr char k_magic[4] = {'P', 'I', 'N', 'F'};
constexpr int k_max_depth = 64;

void put_u32(std::vector<char>* out, std::uint32_t v) {
  const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
  out->insert(out->end(), b, b + 4);
}
void put_text(std::vector<char>* out, const char16_t* text) {
  const std::u16string s = text ? text : u"";
  put_u32(out, static_cast<std::uint32_t>(s.size()));
  const char* p = reinterpret_cast<const char*>(s.data());
  out->insert(out->end(), p, p + s.size() * 2);
}
void put_element(std::vector<char>* out, const x::DOMElement* e) {
  put_text(out, e->getTagName());
  x::DOMNamedNodeMap* attrs = e->getAttributes();
  const XMLSize_t na = attrs ? attrs->getLength() : 0;
  put_u32(out, static_cast<std::uint32_t>(na));
  for (XMLSize_t i = 0; i < na; ++i) {
    put_text(out, attrs->item(i)->getNodeName());
    put_text(out, attrs->item(i)->getNodeValue());
  }
  std::uint32_t nc = 0;
  for (x::DOMNode* c = e->getFirstChild(); c; c = c->getNextSibling())
    if (c->getNodeType() == x::DOMNode::ELEMENT_NODE) ++nc;
  put_u32(out, nc);
  for (x::DOMNode* c = e->getFirstChild(); c; c = c->getNextSibling())
    if (c->getNodeType() == x::DOMNode::ELEMENT_NODE) put_element(out, static_cast<x::DOMElement*>(c));
}

struct reader {
  const unsigned char* p;
  std::size_t left;
  bool u32(std::uint32_t* v) {
    if (left < 4) return false;
    *v = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    p += 4;
    left -= 4;
    return true;
  }
  bool text(std::u16string* s) {
    std::uint32_t n = 0;
    if (!u32(&n) || n > left / 2) return false;
    s->resize(n);
    std::memcpy(s->data(), p, n * 2u);
    p += n * 2u;
    left -= n * 2u;
    return true;
  }
};

// Reads one element's attributes and children into e.
bool read_into(reader* r, x::DOMElement* e, int depth) {
  if (depth > k_max_depth) return false;
  x::DOMDocument* doc = e->getOwnerDocument();
  std::uint32_t na = 0;
  if (!r->u32(&na)) return false;
  for (std::uint32_t i = 0; i < na; ++i) {
    std::u16string name, value;
    if (!r->text(&name) || !r->text(&value)) return false;
    e->setAttribute(name.c_str(), value.c_str());
  }
  std::uint32_t nc = 0;
  if (!r->u32(&nc)) return false;
  for (std::uint32_t i = 0; i < nc; ++i) {
    std::u16string tag;
    if (!r->text(&tag)) return false;
    x::DOMElement* child = doc->createElement(tag.c_str());
    e->appendChild(child);
    if (!read_into(r, child, depth + 1)) return false;
  }
  return true;
}

void empty_element(x::DOMElement* e) {
  while (x::DOMNode* c = e->getFirstChild()) e->removeChild(c)->release();
  while (e->getAttributes() && e->getAttributes()->getLength() > 0)
    e->removeAttribute(e->getAttributes()->item(0)->getNodeName());
}

}  // namespace

void xml_init() {
  static std::once_flag once;
  std::call_once(once, [] { x::XMLPlatformUtils::Initialize(); });
}

DOMElement* add_child(DOMElement* node, const char* name) {
  if (!node || !name) return nullptr;
  const std::u16string w = scom::a2w(name);
  if (w.empty()) return nullptr;
  try {
    x::DOMElement* e = node->getOwnerDocument()->createElement(w.c_str());
    node->appendChild(e);
    return e;
  } catch (const x::DOMException&) {
    return nullptr;
  }
}

std::string tag_of(const DOMElement* node) { return node ? scom::w2a(node->getTagName()) : std::string(); }

// ---- paper_info -------------------------------------------------------------------------------

paper_info::paper_info() : doc_(new_document(u"paper")) { ++g_live_papers; }
paper_info::~paper_info() {
  doc_->release();
  --g_live_papers;
}
int paper_info::live_count() { return g_live_papers.load(); }

DOMElement* paper_info::root() { return doc_->getDocumentElement(); }

void paper_info::clear() { empty_element(root()); }

int paper_info::get_serialize_size(std::int32_t* size) {
  if (!size) return scom::ret_code(scom::ec::invalid_arg);
  std::vector<char> out(k_magic, k_magic + 4);
  put_element(&out, root());
  *size = static_cast<std::int32_t>(out.size());
  return 0;
}

int paper_info::serialize(void* buffer, std::int32_t* size) {
  if (!buffer || !size) return scom::ret_code(scom::ec::invalid_arg);
  std::vector<char> out(k_magic, k_magic + 4);
  put_element(&out, root());
  if (*size < 0 || static_cast<std::size_t>(*size) < out.size()) return scom::ret_code(scom::ec::buffer_too_small);
  std::memcpy(buffer, out.data(), out.size());
  *size = static_cast<std::int32_t>(out.size());
  return 0;
}

int paper_info::unserialize(const void* data, std::int32_t size) {
  clear();
  if (!data || size < 4 || std::memcmp(data, k_magic, 4) != 0) return scom::ret_code(scom::ec::illegal_data);
  reader r{static_cast<const unsigned char*>(data) + 4, static_cast<std::size_t>(size) - 4};
  std::u16string tag;
  bool ok = r.text(&tag) && tag == root()->getTagName();
  try {
    ok = ok && read_into(&r, root(), 0) && r.left == 0;
  } catch (const x::DOMException&) {
    ok = false;
  }
  if (!ok) {
    clear();
    return scom::ret_code(scom::ec::illegal_data);
  }
  return 0;
}

int paper_info::count_nodes(DOMElement* node, const char* level, int) {
  if (!node || !level) return 0;
  const std::u16string w = scom::a2w(level);
  int n = 0;
  for (x::DOMNode* c = node->getFirstChild() ? next_in_order(node, node) : nullptr; c; c = next_in_order(c, node))
    if (is_level(c, w)) ++n;
  return n;
}

DOMElement* paper_info::first_node(DOMElement* node, const char* level, int) {
  if (!node || !level) return nullptr;
  const std::u16string w = scom::a2w(level);
  for (x::DOMNode* c = node->getFirstChild() ? next_in_order(node, node) : nullptr; c; c = next_in_order(c, node))
    if (is_level(c, w)) return static_cast<DOMElement*>(c);
  return nullptr;
}

DOMElement* paper_info::next_node(DOMElement* node, int, int) {
  if (!node) return nullptr;
  const std::u16string level = node->getTagName();
  x::DOMNode* top = node->getOwnerDocument()->getDocumentElement();
  for (x::DOMNode* c = next_in_order(node, top); c; c = next_in_order(c, top))
    if (is_level(c, level)) return static_cast<DOMElement*>(c);
  return nullptr;
}

// ---- data_mgr ---------------------------------------------------------------------------------

namespace {

std::u16string wide(const std::string& s) { return scom::a2w(s.c_str()); }

std::vector<DOMElement*> element_children(DOMElement* node) {
  std::vector<DOMElement*> out;
  for (x::DOMNode* c = node ? node->getFirstChild() : nullptr; c; c = c->getNextSibling())
    if (c->getNodeType() == x::DOMNode::ELEMENT_NODE) out.push_back(static_cast<DOMElement*>(c));
  return out;
}

DOMElement* element_parent(DOMElement* node) {
  x::DOMNode* p = node ? node->getParentNode() : nullptr;
  return p && p->getNodeType() == x::DOMNode::ELEMENT_NODE ? static_cast<DOMElement*>(p) : nullptr;
}

std::string xml_of(DOMElement* node) {
  if (!node) return std::string();
  std::string out = "<" + tag_of(node);
  x::DOMNamedNodeMap* attrs = node->getAttributes();
  for (XMLSize_t i = 0; attrs && i < attrs->getLength(); ++i)
    out += " " + scom::w2a(attrs->item(i)->getNodeName()) + "=\"\"";
  out += ">";
  for (DOMElement* c : element_children(node)) out += xml_of(c);
  return out + "</" + tag_of(node) + ">";
}

// ---- binary form of an evaluation tree (u16 counts and lengths, little-endian) ----
void put16(std::string* out, std::size_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>((v >> 8) & 0xFF));
}
bool get16(const char** p, const char* end, std::size_t* v) {
  if (end - *p < 2) return false;
  *v = static_cast<unsigned char>((*p)[0]) | (static_cast<std::size_t>(static_cast<unsigned char>((*p)[1])) << 8);
  *p += 2;
  return true;
}
bool get_name(const char** p, const char* end, std::string* s) {
  std::size_t n = 0;
  if (!get16(p, end, &n) || n == 0 || static_cast<std::size_t>(end - *p) < n) return false;
  s->assign(*p, n);
  *p += n;
  return true;
}
void put_name(std::string* out, const std::string& name) {
  put16(out, name.size());
  out->append(name);
}
void write_element(DOMElement* node, std::string* out) {
  put_name(out, tag_of(node));
  x::DOMNamedNodeMap* attrs = node->getAttributes();
  const std::size_t count = attrs ? attrs->getLength() : 0;
  put16(out, count);
  for (std::size_t i = 0; i < count; ++i) put_name(out, scom::w2a(attrs->item(i)->getNodeName()));
  std::vector<DOMElement*> children = element_children(node);
  put16(out, children.size());
  for (DOMElement* c : children) write_element(c, out);
}

}  // namespace

data_mgr::data_mgr() : doc_(new_document(u"data_tree")) {
  eval_ = doc_->createElement(u"eval");
  doc_->getDocumentElement()->appendChild(eval_);
}
data_mgr::~data_mgr() { drop(); }

DOMElement* data_mgr::tree_root() { return doc_ ? doc_->getDocumentElement() : nullptr; }

int data_mgr::init(heap_mgr* heap) {
  heap_ = heap;
  if (!doc_) return 0;
  tree_root()->setUserData(u"heap_mgr", heap, nullptr);
  eval_->setUserData(u"heap_mgr", heap, nullptr);
  return 0;
}

void data_mgr::drop() {
  if (doc_) doc_->release();
  doc_ = nullptr;
  eval_ = root_ = nullptr;
  items_.clear();
  marks_.clear();
  current_ = 0;
}

bool data_mgr::new_tree(const std::string& category) {
  drop();
  try {
    doc_ = new_document(wide(category).c_str());
  } catch (const x::DOMException&) {
    doc_ = nullptr;
    return false;
  }
  root_ = eval_ = doc_->getDocumentElement();
  root_->setUserData(u"heap_mgr", registry(), nullptr);
  items_.push_back(root_);
  return true;
}

int data_mgr::build_tree(const char* category, const std::vector<std::string>& items) {
  if (!category || !*category || !new_tree(category)) return scom::ret_code(scom::ec::invalid_config);
  for (const std::string& name : items) {
    DOMElement* item = add_child(root_, name.c_str());
    if (!item) {
      drop();
      return scom::ret_code(scom::ec::invalid_config);
    }
    items_.push_back(item);
  }
  return 0;
}

void data_mgr::clear_data() { drop(); }

void data_mgr::release_data() {
  drop();
  own_heap_.clear();
}

DOMElement* data_mgr::find_node(const char* path, DOMElement* parent) {
  if (!path || !*path || !doc_) return nullptr;
  std::vector<std::string> parts;
  scom::split_str("\\", path, &parts, false, true);
  DOMElement* at = parent ? parent : eval_;
  for (const std::string& part : parts) {
    const std::u16string w = scom::a2w(part.c_str());
    DOMElement* found = nullptr;
    for (x::DOMNode* c = at->getFirstChild(); c && !found; c = c->getNextSibling())
      if (is_level(c, w)) found = static_cast<DOMElement*>(c);
    if (!found) return nullptr;
    at = found;
  }
  return parts.empty() ? nullptr : at;
}

DOMElement* data_mgr::create_node(const char* path, DOMElement* parent, int serialize, int output, int share_heap) {
  if (!path || !*path || !doc_) return nullptr;
  std::vector<std::string> parts;
  scom::split_str("\\", path, &parts, false, true);
  DOMElement* at = parent ? parent : eval_;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    DOMElement* next = find_node(parts[i].c_str(), at);
    if (!next) {
      next = add_child(at, parts[i].c_str());
      if (!next) return nullptr;
      const bool last = i + 1 == parts.size();
      marks_[next] = last ? (serialize ? 1 : 0) | (output ? 2 : 0) : 3;
      if (share_heap) {
        heap_mgr* heap = node_heap(at) ? node_heap(at) : heap_;
        if (heap) next->setUserData(u"heap_mgr", heap, nullptr);
      }
    }
    at = next;
  }
  return parts.empty() ? nullptr : at;
}

int data_mgr::node_marks(DOMElement* node) const {
  auto it = marks_.find(node);
  return it == marks_.end() ? -1 : it->second;
}

paper_info_mgr_i* data_mgr::paper_info(DOMElement* node) {
  data_mgr_impl::private_attr* rec = find_private_attr("paper_info", node);
  return rec ? static_cast<paper_info_mgr_i*>(rec->data) : nullptr;
}

int data_mgr::attach_paper_info(DOMElement* node, paper_info_mgr_i* info) {
  if (!node || !info) return scom::ret_code(scom::ec::invalid_arg);
  heap_mgr* heap = heap_ ? heap_ : node_heap(node) ? node_heap(node) : &own_heap_;
  return put_private_record(heap, node, "paper_info", info, 0, k_attr_kind_output, 0, false);
}

int data_mgr::node_name(DOMElement* node, char* out, int capacity) {
  if (!node || !out) return scom::ret_code(scom::ec::invalid_arg);
  const std::string n = tag_of(node);
  if (static_cast<int>(n.size()) >= capacity) return scom::ret_code(scom::ec::caller_buffer_too_small);
  std::memcpy(out, n.c_str(), n.size() + 1);
  return 0;
}

int data_mgr::remove_content(DOMElement* node) {
  if (!node) return scom::ret_code(scom::ec::invalid_arg);
  node->setUserData(u"cont_data", nullptr, nullptr);
  return 0;
}

int data_mgr::xml_size(int, DOMElement* node) { return static_cast<int>(xml_of(node ? node : root()).size()); }

int data_mgr::write_xml(char* buffer, int length, int, DOMElement* node) {
  if (!buffer || length <= 0) return scom::ret_code(scom::ec::invalid_arg);
  std::memset(buffer, 0, static_cast<std::size_t>(length));
  const std::string text = xml_of(node ? node : root());
  if (static_cast<int>(text.size()) > length) return scom::ret_code(scom::ec::caller_buffer_too_small);
  std::memcpy(buffer, text.data(), text.size());
  return 0;
}

DOMElement* data_mgr::parent_node(DOMElement* node) { return element_parent(node); }

int data_mgr::create_root_by_ec(orvo_cfg_mngr* store, const char* category, int) {
  drop();
  if (!store || !category || !store->find_node(category)) return scom::ret_code(scom::ec::invalid_config);
  std::vector<std::string> items;
  const int atoms = store->atom_size(category);
  for (int i = 1; i < atoms; ++i) {
    char name[1024] = {};
    DOMElement* atom = store->item_atom(category, i);
    if (!atom || store->node_name(atom, name) != 0) continue;
    items.emplace_back(name);
  }
  return build_tree(category, items);
}

int data_mgr::set_cur_eval_item(int index) {
  if (index < 0 || index >= item_count()) return scom::ret_code(scom::ec::invalid_arg);
  current_ = index;
  return 0;
}

int data_mgr::reset_eval_item(int index) {
  if (index < 0 || index >= item_count()) return scom::ret_code(scom::ec::invalid_arg);
  return remove_content(item_node(index));
}

DOMElement* data_mgr::item_node(int index) {
  return index >= 0 && index < item_count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

const char* data_mgr::cur_item_category() {
  category_path_ = root_ ? tag_of(root_) : std::string();
  if (current_ > 0 && cur_item_node()) category_path_ += "\\" + tag_of(cur_item_node());
  return category_path_.c_str();
}

std::string data_mgr::binary() {
  std::string out;
  put16(&out, items_.size());
  write_element(root_, &out);
  return out;
}

int data_mgr::serialize_size(std::int32_t* size) {
  if (!size || !root_) return scom::ret_code(scom::ec::invalid_arg);
  *size = static_cast<std::int32_t>(binary().size());
  return 0;
}

int data_mgr::serialize(void* buffer, std::int32_t* size) {
  if (!buffer || !size || !root_) return scom::ret_code(scom::ec::invalid_arg);
  const std::string out = binary();
  if (*size < 0 || static_cast<std::size_t>(*size) < out.size()) return scom::ret_code(scom::ec::buffer_too_small);
  std::memcpy(buffer, out.data(), out.size());
  *size = static_cast<std::int32_t>(out.size());
  return 0;
}

bool data_mgr::read_element(const char** p, const char* end, DOMElement* parent, int depth) {
  std::string name;
  if (depth > k_max_depth || !get_name(p, end, &name)) return false;
  DOMElement* e = nullptr;
  if (!parent) {
    if (!new_tree(name)) return false;
    e = root_;
  } else if (!(e = add_child(parent, name.c_str()))) {
    return false;
  }
  std::size_t attrs = 0;
  if (!get16(p, end, &attrs)) return false;
  for (std::size_t i = 0; i < attrs; ++i) {
    std::string a;
    if (!get_name(p, end, &a)) return false;
    try {
      e->setAttribute(wide(a).c_str(), u"");
    } catch (const x::DOMException&) {
      return false;
    }
  }
  std::size_t children = 0;
  if (!get16(p, end, &children)) return false;
  for (std::size_t i = 0; i < children; ++i)
    if (!read_element(p, end, e, depth + 1)) return false;
  return true;
}

int data_mgr::unserialize(const void* data, std::int32_t size) {
  drop();
  const char* p = static_cast<const char*>(data);
  const char* end = p + (data && size > 0 ? size : 0);
  std::size_t items = 0;
  if (!data || !get16(&p, end, &items) || items == 0 || !read_element(&p, end, nullptr, 0) || p != end) {
    drop();
    return scom::ret_code(scom::ec::illegal_data);
  }
  std::vector<DOMElement*> children = element_children(root_);
  if (children.size() < items - 1) {
    drop();
    return scom::ret_code(scom::ec::illegal_data);
  }
  items_.insert(items_.end(), children.begin(), children.begin() + static_cast<std::ptrdiff_t>(items - 1));
  return 0;
}

// ---- foundry ----------------------------------------------------------------------------------

int foundry::create(const char* name, void** out) {
  if (!name || !out || refuse) return -1;
  void* made = nullptr;
  if (std::strcmp(name, paper_info_mgr_i::if_name()) == 0)
    made = static_cast<paper_info_mgr_i*>(new paper_info);
  else if (std::strcmp(name, eva_data_mgr::if_name()) == 0)
    made = static_cast<eva_data_mgr*>(new data_mgr);
  else if (std::strcmp(name, path_tree_mngr_i::if_name()) == 0)
    made = static_cast<path_tree_mngr_i*>(new path_tree_mngr);
  else
    return -1;
  std::lock_guard<std::mutex> g(lock_);
  names_[made] = name;
  live.insert(made);
  *out = made;
  return 0;
}

int foundry::release(const char* name, void* object) {
  if (!name) return -1;
  {
    std::lock_guard<std::mutex> g(lock_);
    auto it = names_.find(object);
    if (it == names_.end() || it->second != name) return -1;
    names_.erase(it);
    live.erase(object);
  }
  if (std::strcmp(name, paper_info_mgr_i::if_name()) == 0)
    delete static_cast<paper_info_mgr_i*>(object);
  else if (std::strcmp(name, eva_data_mgr::if_name()) == 0)
    delete static_cast<eva_data_mgr*>(object);
  else
    delete static_cast<path_tree_mngr_i*>(object);
  return 0;
}

int foundry::live_count(const char* name) {
  std::lock_guard<std::mutex> g(lock_);
  int n = 0;
  for (const auto& kv : names_)
    if (name && kv.second == name) ++n;
  return n;
}

// ---- in_process_module ------------------------------------------------------------------------

in_process_module::in_process_module(scom::i_shdll_mod* host) {
  xml_init();
  module_.init(nullptr, "data_mngr", "sr", host ? host : scom::main_module());
  module_.add_if(scom::k_foundry_name, static_cast<scom::data_mngr_foundry_i*>(&foundry_), 1);
}

in_process_module::~in_process_module() { module_.detach(); }

}  // namespace fake_dm
