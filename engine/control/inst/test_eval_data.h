/*
 * Keeps evaluation data as a DOM tree in memory that can be built, searched, written out and read
 * back within one process. create_root_by_ec and unserialize both discard the old tree first and
 * then fill the item list, from which the item methods work by index. The nodes belong to the
 * document, so node pointers handed out earlier become invalid when either of them runs. Callers
 * get a manager through the foundry that data_module links in, and the foundry tracks it until it
 * is released.
 */
#pragma once
// Tests only: an evaluation data manager over a Xerces DOM document, published in this process as
// the module "data_mngr" (a module object linked into the ring after the host, with a foundry
// that makes one manager per request).
//
// Tree: the root is item 0 and is named after the category; a category the parameter store
// structures into items gets one child node per further item (items 1..n, named like the store's
// atoms). A category the store does not know gets no tree at all. Binary form: the item count
// (u16), then each element as its name length (u16), name, attribute-name count (u16) with each
// name, child count (u16) and the children; items are the root and its first children.
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>

#include "engine/control/ifaces/eva_data_if.h"
#include "engine/control/params/cfg_mngr.h"
#include "engine/framework/module.h"
#include "engine/framework/text.h"
#include "tools/fake_data_mngr/fake_data_mngr.h"

namespace inst_test {

namespace x = XERCES_CPP_NAMESPACE;

// Widens byte by byte without decoding UTF-8, so a two-byte character becomes two units. narrow
// cuts each unit back to its low byte, which restores the original bytes.
inline std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
inline std::string narrow(const XMLCh* s) {
  std::u16string w = s ? s : u"";
  return std::string(w.begin(), w.end());
}

// Child elements in document order; text and comment nodes are skipped, and a null node gives an
// empty list.
inline std::vector<DOMElement*> element_children(DOMElement* node) {
  std::vector<DOMElement*> out;
  for (x::DOMNode* c = node ? node->getFirstChild() : nullptr; c; c = c->getNextSibling())
    if (c->getNodeType() == x::DOMNode::ELEMENT_NODE) out.push_back(static_cast<DOMElement*>(c));
  return out;
}

// The manager owns its document, while the paper information objects attached to nodes stay the
// caller's. Most methods signal "no tree" through a null root, so they can be called before a tree
// exists.
class eval_data final : public pexa::eva_data_i {
 public:
  eval_data() { fake_dm::xml_init(); }
  ~eval_data() override { drop(); }

  int init(heap_mgr*) override { return 0; }
  DOMElement* eval_root() override { return root(); }
  DOMElement* tree_root() override { return root(); }
  const char* default_data_name() override { return "cont_data"; }
  DOMElement* find_node(const char* path, DOMElement* parent) override { return walk(path, parent, false); }
  DOMElement* create_node(const char* path, DOMElement* parent, int, int, int) override {
    return walk(path, parent, true);
  }
  // Paper information attached by the tests (not owned).
  paper_info_mgr_i* paper_info(DOMElement* node) override {
    // The key is the node's address, so an entry is meaningful only while the document lives; drop
    // empties the map together with the document.
    auto it = infos_.find(node);
    return it == infos_.end() ? nullptr : it->second;
  }
  int attach_paper_info(DOMElement* node, paper_info_mgr_i* info) override {
    if (!node || !info) return 6;
    // A second attach to the same node replaces the pointer and leaves the earlier object
    // undeleted.
    infos_[node] = info;
    return 0;
  }

  void clear_data() override { drop(); }
  // Goes further than clear_data, which keeps the heap's contents. The tree goes first because its
  // root carries a pointer to the heap.
  void release_data() override {
    drop();
    heap_.clear();
  }
  DOMElement* root() override { return doc_ ? doc_->getDocumentElement() : nullptr; }
  int node_name(DOMElement* node, char* out, int capacity) override {
    if (!node || !out) return 6;
    const std::string n = narrow(node->getTagName());
    // The terminator needs a byte too: a name of 4 characters is refused with a capacity of 4 and
    // fits with 5.
    if (static_cast<int>(n.size()) >= capacity) return 0x24;
    std::memcpy(out, n.c_str(), n.size() + 1);
    return 0;
  }
  int remove_content(DOMElement* node) override {
    if (!node) return 6;
    // Setting null user data removes the entry from the node; its attributes and child elements
    // stay.
    node->setUserData(u"cont_data", nullptr, nullptr);
    return 0;
  }
  int xml_size(int, DOMElement* node) override { return static_cast<int>(xml_of(node ? node : root()).size()); }
  int write_xml(char* buffer, int length, int, DOMElement* node) override {
    if (!buffer || length <= 0) return 6;
    // Zero-filling first means a text shorter than the buffer ends in a zero byte. A text of
    // exactly the buffer's length is accepted without one, matching xml_size, which counts no
    // terminator.
    std::memset(buffer, 0, static_cast<std::size_t>(length));
    const std::string text = xml_of(node ? node : root());
    if (static_cast<int>(text.size()) > length) return 0x24;
    std::memcpy(buffer, text.data(), text.size());
    return 0;
  }
  DOMElement* parent_node(DOMElement* node) override {
    x::DOMNode* p = node ? node->getParentNode() : nullptr;
    // The root's parent is the document node, which is no element, so the root gives null.
    return p && p->getNodeType() == x::DOMNode::ELEMENT_NODE ? static_cast<DOMElement*>(p) : nullptr;
  }
  int create_root_by_ec(orvo_cfg_mngr* store, const char* category, int) override {
    // The old tree goes before the arguments are checked, so a 0x17 return leaves the manager
    // empty.
    drop();
    if (!store || !category || !store->find_node(category)) return 0x17;
    new_document(category);
    const int atoms = store->atom_size(category);
    // Starts at 1 because new_document has already listed the root as item 0. With 3 atoms the
    // list becomes root, atom 1, atom 2; with 1 atom it is the root alone.
    for (int i = 1; i < atoms; ++i) {
      char name[256] = {};
      DOMElement* atom = store->item_atom(category, i);
      // A skipped atom takes no index, so the items after it move down by one.
      if (!atom || store->node_name(atom, name) != 0) continue;
      add_item(name);
    }
    return 0;
  }
  int set_cur_eval_item(int index) override {
    if (index < 0 || index >= item_count()) return 6;
    current_ = index;
    return 0;
  }
  int reset_eval_item(int index) override {
    if (index < 0 || index >= item_count()) return 6;
    remove_content(item_node(index));
    return 0;
  }
  int cur_item_index() override { return current_; }
  int item_count() override { return static_cast<int>(items_.size()); }
  DOMElement* cur_item_node() override { return item_node(current_); }
  DOMElement* item_node(int index) override {
    return index >= 0 && index < item_count() ? items_[static_cast<std::size_t>(index)] : nullptr;
  }
  const char* cur_item_category() override {
    // The text is kept in a member so that the returned pointer outlives the call; the next call
    // overwrites it. For a root "read" and a current item "word" the result is read\word, and for
    // item 0 just read.
    category_path_ = root() ? narrow(root()->getTagName()) : std::string();
    if (current_ > 0 && cur_item_node()) category_path_ += "\\" + narrow(cur_item_node()->getTagName());
    return category_path_.c_str();
  }
  int serialize_size(std::int32_t* size) override {
    if (!size || !root()) return 6;
    *size = static_cast<std::int32_t>(binary().size());
    return 0;
  }
  // On entry size holds the buffer's capacity, on success the bytes written. A 0x209 return
  // changes neither the buffer nor size. The length equals what serialize_size gave as long as the
  // tree has not changed in between.
  int serialize(void* buffer, std::int32_t* size) override {
    if (!buffer || !size || !root()) return 6;
    const std::string out = binary();
    if (static_cast<std::int32_t>(out.size()) > *size) return 0x209;
    std::memcpy(buffer, out.data(), out.size());
    *size = static_cast<std::int32_t>(out.size());
    return 0;
  }
  int unserialize(const void* data, std::int32_t size) override {
    // Whatever the input, the old tree, the paper information and the current index are gone from
    // here on; a failure leaves an empty manager rather than the earlier data.
    drop();
    const char* p = static_cast<const char*>(data);
    const char* end = p + (size > 0 ? size : 0);
    std::size_t items = 0;
    // The null parent makes read_element create the document. Bytes left over after the root
    // element are refused as well, so the data must be exactly one tree.
    if (!data || !get16(&p, end, &items) || items == 0 || !read_element(&p, end, nullptr) || p != end) {
      drop();
      return 0x28;
    }
    std::vector<DOMElement*> children = element_children(root());
    // The root may have more children than items, since create_node can add others, but not fewer:
    // a count of 3 needs at least 2 children.
    if (children.size() < items - 1) {
      drop();
      return 0x28;
    }
    items_.assign(1, root());
    // Taking the first children works because add_item appends the items before create_node can
    // append anything else under the root.
    items_.insert(items_.end(), children.begin(), children.begin() + static_cast<std::ptrdiff_t>(items - 1));
    return 0;
  }

  heap_mgr* heap() { return &heap_; }

 private:
  // Needs a root; the callers check for one first.
  std::string binary() {
    std::string out;
    put16(&out, items_.size());
    write_element(root(), &out);
    return out;
  }
  // Releasing the document frees its nodes, so the lists holding node pointers must be emptied
  // with it. The heap is left alone.
  void drop() {
    if (doc_) doc_->release();
    doc_ = nullptr;
    items_.clear();
    infos_.clear();
    current_ = 0;
  }
  // Expects drop to have run, as it overwrites doc_ and appends to items_. A name that XML does
  // not allow makes createDocument throw, with doc_ still null.
  void new_document(const std::string& category) {
    x::DOMImplementation* impl = x::DOMImplementationRegistry::getDOMImplementation(u"Core");
    doc_ = impl->createDocument(nullptr, wide(category).c_str(), nullptr);
    // Lets code that holds just the root reach the heap. No handler is given, so the document does
    // not free it.
    root()->setUserData(u"heap_mgr", &heap_, nullptr);
    items_.push_back(root());
  }
  void add_item(const std::string& name) {
    DOMElement* e = doc_->createElement(wide(name).c_str());
    root()->appendChild(e);
    items_.push_back(e);
  }
  // Follows a backslash-separated path down from parent, or from the root when parent is null.
  // With "a\b" where just a exists, a search gives null, while create adds b under a and returns
  // it.
  DOMElement* walk(const char* path, DOMElement* parent, bool create) {
    if (!path || !*path || !doc_) return nullptr;
    std::vector<std::string> parts;
    scom::split_str("\\", path, &parts, true, true);
    DOMElement* cur = parent ? parent : root();
    for (const std::string& part : parts) {
      DOMElement* next = nullptr;
      // The loop does not stop at a match, so among children of the same name the last one wins.
      for (DOMElement* c : element_children(cur))
        if (narrow(c->getTagName()) == part) next = c;
      if (!next && create) next = static_cast<DOMElement*>(cur->appendChild(doc_->createElement(wide(part).c_str())));
      if (!next) return nullptr;
      cur = next;
    }
    return cur;
  }
  // Attribute values are written as empty and text nodes are left out, so the result shows
  // structure, not content.
  static std::string xml_of(DOMElement* node) {
    if (!node) return std::string();
    std::string out = "<" + narrow(node->getTagName());
    x::DOMNamedNodeMap* attrs = node->getAttributes();
    for (XMLSize_t i = 0; attrs && i < attrs->getLength(); ++i) out += " " + narrow(attrs->item(i)->getNodeName()) + "=\"\"";
    out += ">";
    for (DOMElement* c : element_children(node)) out += xml_of(c);
    return out + "</" + narrow(node->getTagName()) + ">";
  }
  // Low byte first: 258 (0x0102) is written as 02 01. Bits above the sixteenth are dropped, so
  // counts and lengths must stay below 65536.
  static void put16(std::string* out, std::size_t v) {
    out->push_back(static_cast<char>(v & 0xFF));
    out->push_back(static_cast<char>((v >> 8) & 0xFF));
  }
  static bool get16(const char** p, const char* end, std::size_t* v) {
    // The pointer moves only when both bytes are there. The unsigned casts below keep a byte such
    // as 0xFF from being sign-extended.
    if (end - *p < 2) return false;
    *v = static_cast<unsigned char>((*p)[0]) | (static_cast<std::size_t>(static_cast<unsigned char>((*p)[1])) << 8);
    *p += 2;
    return true;
  }
  static bool get_text(const char** p, const char* end, std::string* s) {
    std::size_t n = 0;
    // An empty text is refused, since the texts read here are element and attribute names. The
    // length is compared with the bytes left before anything is copied.
    if (!get16(p, end, &n) || n == 0 || static_cast<std::size_t>(end - *p) < n) return false;
    s->assign(*p, n);
    *p += n;
    return true;
  }
  // Writes parent before children, in the order read_element expects; a change to one needs the
  // same change in the other.
  static void write_element(DOMElement* node, std::string* out) {
    const std::string name = narrow(node->getTagName());
    put16(out, name.size());
    out->append(name);
    x::DOMNamedNodeMap* attrs = node->getAttributes();
    const std::size_t count = attrs ? attrs->getLength() : 0;
    put16(out, count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::string a = narrow(attrs->item(i)->getNodeName());
      put16(out, a.size());
      out->append(a);
    }
    std::vector<DOMElement*> children = element_children(node);
    put16(out, children.size());
    for (DOMElement* c : children) write_element(c, out);
  }
  bool read_element(const char** p, const char* end, DOMElement* parent) {
    std::string name;
    if (!get_text(p, end, &name)) return false;
    DOMElement* e = nullptr;
    // Names come straight from the input, and Xerces throws on one that is not valid XML. Catching
    // it here turns it into a plain failure, after which unserialize drops the half-built tree.
    try {
      if (!parent) {
        new_document(name);
        e = root();
      } else {
        e = static_cast<DOMElement*>(parent->appendChild(doc_->createElement(wide(name).c_str())));
      }
      std::size_t attrs = 0;
      if (!get16(p, end, &attrs)) return false;
      for (std::size_t i = 0; i < attrs; ++i) {
        std::string a;
        if (!get_text(p, end, &a)) return false;
        // The binary form carries attribute names without values, so each comes back empty.
        e->setAttribute(wide(a).c_str(), u"");
      }
    } catch (const x::DOMException&) {
      return false;
    }
    std::size_t children = 0;
    if (!get16(p, end, &children)) return false;
    // An overstated child count ends with a failed read once the data runs out.
    for (std::size_t i = 0; i < children; ++i)
      if (!read_element(p, end, e)) return false;
    return true;
  }

  x::DOMDocument* doc_ = nullptr;
  // Pointers into the document, not owned; index 0 is the root.
  std::vector<DOMElement*> items_;
  std::map<DOMElement*, paper_info_mgr_i*> infos_;
  int current_ = 0;
  std::string category_path_;
  heap_mgr heap_;
};

// The module's foundry: a new manager per "eva_data_mgr" request; refuse makes it hand out none.
class eval_data_foundry final : public scom::data_mngr_foundry_i {
 public:
  int create(const char* name, void** out) override {
    if (refuse || !name || !out || std::strcmp(name, "eva_data_mgr") != 0) return -1;
    auto* m = new eval_data();
    // Recorded so that release can tell a manager made here from another pointer.
    live.insert(m);
    *out = static_cast<eva_data_mgr*>(m);
    return 0;
  }
  int release(const char* name, void* object) override {
    // Undoes the casts of create in reverse: the void pointer was made from an eva_data_mgr
    // pointer and must go back to that type before the step down to eval_data.
    auto* m = static_cast<eval_data*>(static_cast<eva_data_mgr*>(object));
    // The name is tested first, so a wrong name leaves the entry in live. Erasing before deleting
    // makes a second release of the same manager return -1.
    if (!name || std::strcmp(name, "eva_data_mgr") != 0 || !live.erase(m)) return -1;
    delete m;
    return 0;
  }
  bool refuse = false;
  std::set<eval_data*> live;
};

struct module_of_test_data_mngr {
  static const char* name() { return "data_mngr"; }
};

// Links the in-process "data_mngr" module into the ring once; returns its foundry.
inline eval_data_foundry& data_module() {
  // Both statics are set up once, on the first call. The foundry comes first because the module is
  // given its address, and the module object is never deleted here.
  static eval_data_foundry foundry;
  static scom::shdll_mod<module_of_test_data_mngr>* module = [] {
    auto* m = new scom::shdll_mod<module_of_test_data_mngr>();
    m->init(nullptr, "data_mngr", "sr", scom::main_module());
    m->add_if(scom::k_foundry_name, static_cast<scom::data_mngr_foundry_i*>(&foundry), 1);
    return m;
  }();
  (void)module;
  return foundry;
}

}  // namespace inst_test
