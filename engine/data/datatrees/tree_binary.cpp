// The binary form of a data tree: one flat little-endian block of a head (offsets of sections B,
// D, C and E), the node index A (12 bytes per element), the element records B (37 bytes), the
// value records C (24 bytes), the names D and the data E. Sections are placed by the counts of the
// last size computation; writing never passes a section's end, and reading checks every offset,
// count and length against the block before it builds anything.
#include <cstring>
#include <limits>
#include <vector>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/XMLChar.hpp>

#include "engine/data/pools/heap_mgr.h"
#include "engine/data/datatrees/data_mgr_impl.h"
#include "engine/data/datatrees/node_records.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"

namespace x = XERCES_CPP_NAMESPACE;

namespace {

using private_attr = data_mgr_impl::private_attr;

// Sizes follow from the fields: the head is four 32-bit offsets; an index record is the element's
// offset in B, the offset in A of its first child and the child count; an element record is nine
// 32-bit fields and one byte; a value record is six 32-bit fields.
constexpr std::uint64_t k_head = 16, k_index = 12, k_element = 37, k_value = 24;
// Longest name a block may hold, and the deepest nesting it may describe.
constexpr std::uint32_t k_max_name = 1024;
// The top element has depth 0, so one 256 levels below it still loads and the next level is
// refused. This bounds the recursion of read_subtree.
constexpr int k_max_depth = 256;
// Cannot collide with a real record position, since a block's size has to fit a signed 32-bit
// number.
constexpr std::uint32_t k_no_parent = std::numeric_limits<std::uint32_t>::max();
// Every loaded datum starts on this boundary, so numbers and objects read from it are aligned.
constexpr std::uint64_t k_align = 8;

// Room a loaded datum takes in the scratch space: its bytes and a terminator, aligned.
std::uint64_t scratch_room(std::uint64_t size) { return (size + 1 + k_align - 1) / k_align * k_align; }

// Goes byte by byte, so the block is little-endian on any host: 0x01020304 is stored as 04 03 02
// 01. The copy also allows for unaligned positions, which the 37-byte element records cause.
void put_u32(char* at, std::uint32_t v) {
  const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
  std::memcpy(at, b, 4);
}

// Unsigned bytes keep values from 128 up from being sign-extended, and the top byte is widened
// before its shift so that it cannot run into the sign bit of an int.
std::uint32_t get_u32(const char* at) {
  unsigned char b[4];
  std::memcpy(b, at, 4);
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

// The whole mask has to match: a record with just some of the object bits is treated as plain
// bytes.
bool is_object(const private_attr* rec) {
  return (rec->flags & data_mgr_impl::k_flags_object) == data_mgr_impl::k_flags_object;
}

}  // namespace

// What a block holds, decoded and checked before anything is built.
struct data_mgr_impl::load_state {
  struct value {
    std::string name;
    std::uint32_t data_offset, size, flags, type;
  };
  struct element {
    element_record record;
    std::string name;
    std::size_t parent = 0;  // position in elements (the top element has none)
    std::vector<value> values;
  };

  const char* block = nullptr;
  std::uint64_t length = 0;
  // Section starts within the block. A directly follows the head; the other four are read from the
  // head, and the offsets in the records count from the start of their own section.
  std::uint64_t a = k_head, b = 0, c = 0, d = 0, e = 0;
  std::vector<element> elements;
  std::vector<bool> visited;  // per index record
  std::uint64_t scratch = 0;  // every datum with its terminator, aligned
  // Running totals over all elements. Each record may pass its own range check while several claim
  // the same bytes; the totals expose that.
  std::uint64_t data = 0, value_refs = 0;
  char* scratch_at = nullptr;
  std::vector<const void*> dormant;  // entries this load added
  int failure = 0;                   // why an element could not be built
};

// ---- size ---------------------------------------------------------------------------------------

int data_mgr_impl::get_serialize_size(std::int32_t* size) { return get_node_serial_size(root_, size); }

// Needs a successful get_serialize_size first, because the section sizes come from that count.
int data_mgr_impl::serialize(char* buffer, std::int32_t* length) { return serialize_node(root_, buffer, length); }

// The counters also place the sections in serialize_node, so they have to describe exactly one
// size computation.
void data_mgr_impl::reset_counters() { elements_ = values_ = name_bytes_ = data_bytes_ = 0; }

// Uses the same conversion as write_name, so the counted length equals the bytes written.
std::uint64_t data_mgr_impl::name_size(const char16_t* name) { return name ? scom::w2a(name).size() : 0; }

// A live object is asked for its size. A dormant one is just the bytes a load copied in, with no
// object behind them to call, so it counts by its recorded size like any other datum. Negative
// sizes count as 0.
std::uint64_t data_mgr_impl::value_size(private_attr* record) {
  if (is_object(record) && record->data && !is_dormant(record->data)) {
    std::int32_t size = 0;
    static_cast<seri_class*>(record->data)->get_serialize_size(&size);
    return size > 0 ? static_cast<std::uint64_t>(size) : 0;
  }
  return record->size > 0 ? static_cast<std::uint64_t>(record->size) : 0;
}

// The tests here have to stay in step with write_element: whatever that writes must be counted
// here, or a section runs out of room.
int data_mgr_impl::count_element(DOMElement* element) {
  if (!datatrees::mark_is_one(element, u"serialize")) return scom::ret_code(scom::ec::not_supported);
  ++elements_;
  name_bytes_ += name_size(element->getNodeName());
  x::DOMNamedNodeMap* attrs = element->getAttributes();
  for (XMLSize_t i = 0; attrs && i < attrs->getLength(); ++i) {
    const XMLCh* name = attrs->item(i)->getNodeName();
    private_attr* rec = datatrees::record_of(element, name);
    if (!rec || !(rec->flags & k_flag_binary)) continue;
    ++values_;
    name_bytes_ += name_size(name);
    data_bytes_ += value_size(rec);
  }
  // The element's own text adds data bytes alone: its offset, size, flags and type sit in the
  // element record, so it needs neither a value record nor a name.
  private_attr* text = datatrees::record_of(element, u"cont_data");
  if (text && (text->flags & k_flag_binary)) data_bytes_ += value_size(text);
  return scom::ret_code(scom::ec::ok);
}

// Walks without recursion and stops on coming back to the start node, so that node's siblings are
// not counted. Marked elements below an unmarked one are counted although write_children skips
// them; the size is then an upper bound and sections can end with unused room.
void data_mgr_impl::count_subtree(DOMNode* node) {
  // Every descendant, also below unmarked elements, in document order.
  for (DOMNode* n = node; n;) {
    if (n->getNodeType() == DOMNode::ELEMENT_NODE) count_element(static_cast<DOMElement*>(n));
    if (n->getFirstChild()) {
      n = n->getFirstChild();
      continue;
    }
    while (n && n != node && !n->getNextSibling()) n = n->getParentNode();
    n = n && n != node ? n->getNextSibling() : nullptr;
  }
}

int data_mgr_impl::get_node_serial_size(DOMElement* node, std::int32_t* size) {
  if (!size) return scom::ret_code(scom::ec::invalid_arg);
  if (!doc_) {
    *size = 0;
    return scom::ret_code(scom::ec::not_initialised);
  }
  if (!node) return scom::ret_code(scom::ec::invalid_arg);
  reset_counters();
  count_subtree(node);
  // For one element "root" with one 4-byte value "id" this gives 16 + 49 + 24 + 6 + 4 = 99 bytes.
  const std::uint64_t total =
      k_head + (k_index + k_element) * elements_ + k_value * values_ + name_bytes_ + data_bytes_;
  // The limit also lets every offset and length inside the block fit its 32-bit field. The -1
  // makes serialize_node refuse until a later computation succeeds.
  if (total > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    last_size_ = -1;
    return scom::ret_code(scom::ec::data_size);
  }
  last_size_ = static_cast<std::int64_t>(total);
  *size = static_cast<std::int32_t>(total);
  return scom::ret_code(scom::ec::ok);
}

// ---- writing ------------------------------------------------------------------------------------

int data_mgr_impl::write_name(const char16_t* name, bool, std::uint32_t* offset, std::uint32_t* length) {
  const std::string narrow = name ? scom::w2a(name) : std::string();
  // Names are stored back to back without a terminator, and a repeated name is stored again, just
  // as name_size counted it.
  if (names_out_.at + narrow.size() > names_out_.end) return scom::ret_code(scom::ec::buffer_too_small);
  std::memcpy(out_ + names_out_.at, narrow.data(), narrow.size());
  *offset = static_cast<std::uint32_t>(names_out_.at - names_out_.start);
  *length = static_cast<std::uint32_t>(narrow.size());
  names_out_.at += narrow.size();
  return scom::ret_code(scom::ec::ok);
}

int data_mgr_impl::write_value(private_attr* record, std::uint32_t* offset, std::uint32_t* size) {
  *offset = static_cast<std::uint32_t>(data_out_.at - data_out_.start);
  // No larger than the whole block, so it fits the signed length handed to an object below.
  const std::uint64_t room = data_out_.end - data_out_.at;
  std::uint64_t written = 0;
  if (is_object(record) && record->data && !is_dormant(record->data)) {
    // The object writes itself; it is offered the room left in the data section.
    std::int32_t length = static_cast<std::int32_t>(room);
    // The length goes in as the room on offer and comes back as the bytes used; that result
    // becomes the datum's size in the record.
    const int rc = static_cast<seri_class*>(record->data)->serialize(out_ + data_out_.at, &length);
    if (rc != 0) return rc;
    written = length > 0 ? static_cast<std::uint64_t>(length) : 0;
    if (written > room) return scom::ret_code(scom::ec::buffer_too_small);
  } else {
    written = record->size > 0 ? static_cast<std::uint64_t>(record->size) : 0;
    if (written > room) return scom::ret_code(scom::ec::buffer_too_small);
    // A record with a size but no data still takes its counted room, filled with zeros, so size
    // and contents agree when the block is read.
    if (record->data)
      std::memcpy(out_ + data_out_.at, record->data, written);
    else
      std::memset(out_ + data_out_.at, 0, written);
  }
  *size = static_cast<std::uint32_t>(written);
  data_out_.at += written;
  return scom::ret_code(scom::ec::ok);
}

// Fills the last four bytes of the element record, which read_subtree decodes into ext.
std::int32_t data_mgr_impl::write_element_ext(DOMElement*) { return 0; }

// Claims its record first and fills it last, once the positions of name, values and text are
// known. It does not descend into children, which keeps the value records of one element
// consecutive, as a single offset and count require.
int data_mgr_impl::write_element(DOMElement* element) {
  if (elements_out_.at + k_element > elements_out_.end) return scom::ret_code(scom::ec::buffer_too_small);
  char* rec = out_ + elements_out_.at;
  elements_out_.at += k_element;
  std::uint32_t name_offset = 0, name_length = 0;
  int rc = write_name(element->getNodeName(), true, &name_offset, &name_length);
  if (rc != 0) return rc;
  std::uint32_t value_offset = 0, value_count = 0;
  if (element->hasAttributes()) {
    value_offset = static_cast<std::uint32_t>(values_out_.at - values_out_.start);
    x::DOMNamedNodeMap* attrs = element->getAttributes();
    for (XMLSize_t i = 0; i < attrs->getLength(); ++i) {
      const XMLCh* name = attrs->item(i)->getNodeName();
      private_attr* value = datatrees::record_of(element, name);
      // Skipped attributes leave no gap, since a record is claimed after this test. If none
      // qualifies, the count stays 0 and the reader ignores the offset.
      if (!value || !(value->flags & k_flag_binary)) continue;
      if (values_out_.at + k_value > values_out_.end) return scom::ret_code(scom::ec::buffer_too_small);
      char* v = out_ + values_out_.at;
      values_out_.at += k_value;
      std::uint32_t vname_offset = 0, vname_length = 0, data_offset = 0, data_size = 0;
      if ((rc = write_name(name, false, &vname_offset, &vname_length)) != 0) return rc;
      if ((rc = write_value(value, &data_offset, &data_size)) != 0) return rc;
      put_u32(v, vname_offset);
      put_u32(v + 4, vname_length);
      put_u32(v + 8, data_offset);
      put_u32(v + 12, data_size);
      put_u32(v + 16, static_cast<std::uint32_t>(value->flags));
      put_u32(v + 20, static_cast<std::uint32_t>(value->type));
      ++value_count;
    }
  }
  // All four stay zero without a binary text. The reader takes size 0 as "no text", so an empty
  // text does not come back as a record.
  std::uint32_t text_offset = 0, text_size = 0, text_flags = 0, text_type = 0;
  private_attr* text = datatrees::record_of(element, u"cont_data");
  if (text && (text->flags & k_flag_binary)) {
    if ((rc = write_value(text, &text_offset, &text_size)) != 0) return rc;
    text_flags = static_cast<std::uint32_t>(text->flags);
    text_type = static_cast<std::uint32_t>(text->type);
  }
  put_u32(rec, name_offset);
  put_u32(rec + 4, name_length);
  rec[8] = datatrees::mark_is_one(element, u"output") ? 1 : 0;
  // The single output byte before this shifts the remaining fields to odd positions; read_subtree
  // has to use the same ones.
  put_u32(rec + 9, value_offset);
  put_u32(rec + 13, value_count);
  put_u32(rec + 17, text_offset);
  put_u32(rec + 21, text_size);
  put_u32(rec + 25, text_flags);
  put_u32(rec + 29, text_type);
  put_u32(rec + 33, static_cast<std::uint32_t>(write_element_ext(element)));
  return scom::ret_code(scom::ec::ok);
}

// The marked nodes of a sibling run take consecutive index records (with their element
// records); then, from the last of them back to the first, each one's children follow. An
// unmarked node is taken off its parent's count of written children.
int data_mgr_impl::write_children(DOMNode* first, std::uint32_t parent_index) {
  // Keeps each node's record position (from the start of the block, not of section A) until its
  // children can be placed in the second pass.
  struct taken {
    DOMNode* node;
    std::uint64_t index;
  };
  std::vector<taken> marked;
  for (DOMNode* n = first; n; n = n->getNextSibling()) {
    // The parent's count was set to all its child nodes before this call. With three children, one
    // of them unmarked, it goes from 3 to 2, matching the records that really follow.
    if (!datatrees::mark_is_one(n, u"serialize")) {
      if (parent_index != k_no_parent) {
        char* count = out_ + parent_index + 8;
        put_u32(count, get_u32(count) - 1);
      }
      continue;
    }
    if (index_.at + k_index > index_.end) return scom::ret_code(scom::ec::buffer_too_small);
    const std::uint64_t index = index_.at;
    index_.at += k_index;
    if (n->getNodeType() == DOMNode::ELEMENT_NODE) {
      put_u32(out_ + index, static_cast<std::uint32_t>(elements_out_.at - elements_out_.start));
      if (const int rc = write_element(static_cast<DOMElement*>(n))) return rc;
    }
    marked.push_back({n, index});
  }
  // Children wait until the whole run has its records, because the reader finds child i at the
  // first child's offset plus 12 * i. With a top node whose two children have one child each, the
  // top is at 0, the children at 12 and 24, the second one's child at 36 and the first one's at
  // 48.
  for (auto it = marked.rbegin(); it != marked.rend(); ++it) {
    // The next free record is where the first marked child will land. For a node without marked
    // children the offset means nothing, and the count of 0 tells the reader to ignore it.
    put_u32(out_ + it->index + 4, static_cast<std::uint32_t>(index_.at - index_.start));
    x::DOMNodeList* children = it->node->getChildNodes();
    // Must be stored before the recursive call, which lowers it for unmarked children.
    put_u32(out_ + it->index + 8, static_cast<std::uint32_t>(children ? children->getLength() : 0));
    if (DOMNode* child = it->node->getFirstChild())
      if (const int rc = write_children(child, static_cast<std::uint32_t>(it->index))) return rc;
  }
  return scom::ret_code(scom::ec::ok);
}

// With top set, the node is written without its siblings and has no parent count to correct;
// otherwise the node starts a sibling run.
int data_mgr_impl::write_subtree(DOMNode* node, std::uint32_t parent_index, bool top) {
  if (!node) return scom::ret_code(scom::ec::invalid_arg);
  if (!top) return write_children(node, parent_index);
  // A top node is written alone: its siblings are not part of the subtree.
  if (!datatrees::mark_is_one(node, u"serialize")) return scom::ret_code(scom::ec::not_supported);
  if (index_.at + k_index > index_.end) return scom::ret_code(scom::ec::buffer_too_small);
  const std::uint64_t index = index_.at;
  index_.at += k_index;
  if (node->getNodeType() == DOMNode::ELEMENT_NODE) {
    put_u32(out_ + index, static_cast<std::uint32_t>(elements_out_.at - elements_out_.start));
    if (const int rc = write_element(static_cast<DOMElement*>(node))) return rc;
  }
  put_u32(out_ + index + 4, static_cast<std::uint32_t>(index_.at - index_.start));
  x::DOMNodeList* children = node->getChildNodes();
  put_u32(out_ + index + 8, static_cast<std::uint32_t>(children ? children->getLength() : 0));
  DOMNode* child = node->getFirstChild();
  return child ? write_children(child, static_cast<std::uint32_t>(index)) : scom::ret_code(scom::ec::ok);
}

// Call it for the node last measured, with the tree unchanged since: positions come from the
// stored counters, not from a new count. A section that fills up ends the write with an error, and
// by then the buffer is partly written and the length already set.
int data_mgr_impl::serialize_node(DOMElement* node, char* buffer, std::int32_t* length) {
  if (!buffer || !length || !node) return scom::ret_code(scom::ec::invalid_arg);
  if (last_size_ < 0) return scom::ret_code(scom::ec::not_initialised);
  if (*length < last_size_) return scom::ret_code(scom::ec::buffer_too_small);
  *length = static_cast<std::int32_t>(last_size_);
  // With the 99-byte example above, the element records start at 28, the values at 65, the names
  // at 89 and the data at 95.
  const std::uint64_t b = k_head + k_index * elements_;
  const std::uint64_t c = b + k_element * elements_;
  const std::uint64_t d = c + k_value * values_;
  const std::uint64_t e = d + name_bytes_;
  // The head lists B, D, C, E, while the sections lie in the order B, C, D, E. load_block reads
  // the offsets in this same order.
  put_u32(buffer, static_cast<std::uint32_t>(b));
  put_u32(buffer + 4, static_cast<std::uint32_t>(d));
  put_u32(buffer + 8, static_cast<std::uint32_t>(c));
  put_u32(buffer + 12, static_cast<std::uint32_t>(e));
  out_ = buffer;
  index_ = {k_head, b, k_head};
  elements_out_ = {b, c, b};
  values_out_ = {c, d, c};
  names_out_ = {d, e, d};
  data_out_ = {e, static_cast<std::uint64_t>(last_size_), e};
  const int rc = write_subtree(node, k_no_parent, true);
  // The buffer belongs to the caller, so the pointer is dropped on success and on failure alike.
  out_ = nullptr;
  return rc;
}

// ---- reading ------------------------------------------------------------------------------------

namespace {

// A name of the block as engine text, checked: 1 to 1024 bytes inside the name section and
// convertible to UTF-16; an element's name must be a valid element name, a value's name no key
// that holds something else than a value (marks, the pool registry, links).
bool read_name(const char* block, std::uint64_t d, std::uint64_t e, std::uint32_t offset, std::uint32_t length,
               bool element, std::string* out) {
  // The sum is taken in 64 bits, so large 32-bit offsets and lengths cannot wrap round to a small
  // number.
  if (length == 0 || length > k_max_name || d + offset + length > e) return false;
  out->assign(block + d + offset, length);
  // Names are later passed on as C strings; an inner zero byte would make the name used shorter
  // than the one checked.
  if (out->find('\0') != std::string::npos) return false;
  const std::u16string wide = scom::a2w_str(*out);
  if (wide.empty()) return false;
  return element ? x::XMLChar1_0::isValidName(wide.c_str(), wide.size()) : !datatrees::is_reserved_key(wide);
}

}  // namespace

// Decodes and checks one element and, by recursion, its children, and appends them to the flat
// list in load_state. It builds no nodes; load_block does that after the whole block has passed.
int data_mgr_impl::read_subtree(std::uint32_t index_offset, int depth) {
  load_state& s = *load_;
  const int illegal = scom::ec::illegal_data.code;
  if (depth > k_max_depth || index_offset % k_index != 0 || s.a + index_offset + k_index > s.b) return illegal;
  const std::size_t slot = index_offset / k_index;
  // A record can be reached once, so a child list that points back to an ancestor or shares a
  // child with another element is refused instead of being followed again.
  if (s.visited[slot]) return illegal;
  s.visited[slot] = true;
  const char* index = s.block + s.a + index_offset;
  const std::uint32_t element_offset = get_u32(index), first = get_u32(index + 4), count = get_u32(index + 8);
  if (s.b + element_offset + k_element > s.c) return illegal;

  load_state::element el;
  const char* rec = s.block + s.b + element_offset;
  element_record& r = el.record;
  r.name_offset = get_u32(rec);
  r.name_length = get_u32(rec + 4);
  r.output = static_cast<std::uint8_t>(rec[8]);
  r.value_offset = get_u32(rec + 9);
  r.value_count = get_u32(rec + 13);
  r.text_offset = get_u32(rec + 17);
  r.text_size = get_u32(rec + 21);
  r.text_flags = get_u32(rec + 25);
  r.text_type = get_u32(rec + 29);
  r.ext = static_cast<std::int32_t>(get_u32(rec + 33));
  if (!read_name(s.block, s.d, s.e, r.name_offset, r.name_length, true, &el.name)) return illegal;
  // A block uses each element and value record once and holds each datum once.
  if ((s.elements.size() + 1) * k_element > s.c - s.b) return illegal;
  if (r.value_count > 0) {
    if (s.c + r.value_offset + k_value * r.value_count > s.d) return illegal;
    // If the section holds two records (48 bytes) and two elements both claim the pair, each
    // passes the range check, but the total of 4 * 24 = 96 does not.
    s.value_refs += r.value_count;
    if (s.value_refs * k_value > s.d - s.c) return illegal;
    for (std::uint32_t i = 0; i < r.value_count; ++i) {
      const char* v = s.block + s.c + r.value_offset + k_value * i;
      load_state::value value;
      if (!read_name(s.block, s.d, s.e, get_u32(v), get_u32(v + 4), false, &value.name)) return illegal;
      value.data_offset = get_u32(v + 8);
      value.size = get_u32(v + 12);
      value.flags = get_u32(v + 16);
      value.type = get_u32(v + 20);
      if (s.e + value.data_offset + value.size > s.length) return illegal;
      s.data += value.size;
      // Counts the terminator and the rounding: 7 bytes take 8, 8 bytes take 16, and an empty
      // datum still takes 8. read_element moves on by the same amounts.
      s.scratch += scratch_room(value.size);
      el.values.push_back(std::move(value));
    }
  }
  if (r.text_size != 0) {
    if (s.e + r.text_offset + r.text_size > s.length) return illegal;
    s.data += r.text_size;
    s.scratch += scratch_room(r.text_size);
  }
  // Data may not add up to more than the data section, so overlapping ranges cannot make the
  // scratch space grow far beyond the block.
  if (s.data > s.length - s.e) return illegal;
  s.elements.push_back(std::move(el));
  // A position is kept rather than a reference, because the recursive calls append to the vector
  // and may move its contents. Parents also come before their children, which the building loop
  // depends on.
  const std::size_t self = s.elements.size() - 1;
  if (count == 0) return 0;
  if (first % k_index != 0 || s.a + first + k_index * count > s.b) return illegal;
  for (std::uint32_t i = 0; i < count; ++i) {
    // The child is appended at the current end of the list, so its position is known before the
    // call.
    const std::size_t child = s.elements.size();
    if (const int rc = read_subtree(first + static_cast<std::uint32_t>(k_index) * i, depth + 1)) return rc;
    s.elements[child].parent = self;
  }
  return 0;
}

DOMElement* data_mgr_impl::make_loaded_node(DOMElement*, const char*, const element_record*) { return nullptr; }

// Builds one checked element with its records. Without a document, the element's name creates one
// and its root serves as the node; otherwise the node comes from make_loaded_node, and null from
// there ends the load with not_supported.
DOMElement* data_mgr_impl::read_element(DOMElement* parent, std::size_t loaded) {
  load_state& s = *load_;
  load_state::element& el = s.elements[loaded];
  DOMElement* node = nullptr;
  if (!doc_) {
    const std::u16string name = scom::a2w_str(el.name);
    DOMDocument* doc = make_document(name.c_str());
    if (!doc) {
      s.failure = scom::ret_code(scom::ec::out_of_memory);
      return nullptr;
    }
    set_document(doc);
    node = root_;
  } else {
    node = make_loaded_node(parent, el.name.c_str(), &el.record);
    if (!node) {
      s.failure = scom::ret_code(scom::ec::not_supported);
      return nullptr;
    }
    // The top element is left wherever make_loaded_node put it; the others are attached here
    // unless they already sit under their parent.
    if (loaded != 0 && node->getParentNode() != parent) parent->appendChild(node);
  }
  // Every datum is copied with a terminator into the scratch space.
  auto copy = [&](std::uint32_t offset, std::uint32_t size) {
    char* at = s.scratch_at;
    std::memcpy(at, s.block + s.e + offset, size);
    at[size] = '\0';
    s.scratch_at += scratch_room(size);
    return at;
  };
  for (const load_state::value& v : el.values) {
    private_attr* rec = new_record();
    if (!rec) {
      s.failure = scom::ret_code(scom::ec::out_of_memory);
      return nullptr;
    }
    rec->type = static_cast<std::int32_t>(v.type);
    rec->flags = static_cast<std::int32_t>(v.flags);
    // Points into the scratch space, so the record does not depend on the caller's buffer after
    // the load. The size below leaves out the terminator.
    rec->data = copy(v.data_offset, v.size);
    rec->size = static_cast<std::int32_t>(v.size);
    attach_private_attr(v.name.c_str(), node, rec, true);
    // Marks the bytes as dormant so that value_size and write_value do not call them as an object.
    // Only entries that are new to the set are noted, so undoing a failed load leaves earlier ones
    // in place.
    if (is_object(rec) && dormant_.insert(rec->data).second) s.dormant.push_back(rec->data);
  }
  if (el.record.text_size != 0) {
    private_attr* rec = new_record();
    if (!rec) {
      s.failure = scom::ret_code(scom::ec::out_of_memory);
      return nullptr;
    }
    rec->type = static_cast<std::int32_t>(el.record.text_type);
    rec->flags = static_cast<std::int32_t>(el.record.text_flags);
    rec->data = copy(el.record.text_offset, el.record.text_size);
    rec->size = static_cast<std::int32_t>(el.record.text_size);
    node->setUserData(u"cont_data", rec, nullptr);
    // A text whose flags claim an object is held as the object's bytes, like any object value.
    if (is_object(rec) && dormant_.insert(rec->data).second) s.dormant.push_back(rec->data);
  }
  return node;
}

// Works in steps: check the head, check and decode the whole tree, reserve the scratch space, then
// build. The length must be positive, which both callers ensure, because it is converted to
// unsigned.
int data_mgr_impl::load_block(DOMElement* node, bool into_node, const char* buffer, std::int32_t length) {
  if (into_node && node && (!doc_ || node->getOwnerDocument() != doc_)) return scom::ret_code(scom::ec::invalid_arg);
  load_state s;
  s.block = buffer;
  s.length = static_cast<std::uint64_t>(length);
  const int illegal = scom::ret_code(scom::ec::illegal_data);
  if (s.length < k_head) return illegal;
  s.b = get_u32(buffer);
  s.d = get_u32(buffer + 4);
  s.c = get_u32(buffer + 8);
  s.e = get_u32(buffer + 12);
  // The sections have to lie in order inside the block, with room for at least one index record.
  // Later unsigned differences such as s.d - s.c rely on this.
  if (s.b < s.a || s.c < s.b || s.d < s.c || s.e < s.d || s.e > s.length || s.b - s.a < k_index) return illegal;
  s.visited.assign((s.b - s.a) / k_index, false);
  // Points to a local object, so every way out from here has to clear it.
  load_ = &s;
  int rc = read_subtree(0, 0);
  if (rc != 0) {
    load_ = nullptr;
    return illegal;
  }
  // The scratch space: every datum and its terminator, aligned.
  if (s.scratch > 0) {
    text_pool* pool = text_pool_of(pools());
    // Seven spare bytes leave room to move up to the boundary: an address with remainder 3 is
    // advanced by 5.
    char* space = pool ? pool->alloc(s.scratch + k_align - 1) : nullptr;
    const auto misalign = reinterpret_cast<std::uintptr_t>(space) % k_align;
    s.scratch_at = space && misalign ? space + (k_align - misalign) : space;
    if (!s.scratch_at) {
      load_ = nullptr;
      return scom::ret_code(scom::ec::out_of_memory);
    }
  }
  // Has to be noted before building, since read_element sets the document; it decides below how a
  // failed load is undone.
  const bool made_document = !doc_;
  DOMElement* top_parent = into_node && node ? node : root_;
  std::vector<DOMElement*> built(s.elements.size(), nullptr);
  rc = 0;
  try {
    for (std::size_t i = 0; i < s.elements.size() && rc == 0; ++i) {
      // The parent was built in an earlier round, because the list holds parents before children.
      DOMElement* parent = i == 0 ? top_parent : built[s.elements[i].parent];
      built[i] = read_element(parent, i);
      if (!built[i]) rc = s.failure ? s.failure : illegal;
    }
  } catch (const x::DOMException&) {
    rc = illegal;
  }
  load_ = nullptr;
  if (rc != 0) {
    // Nothing of the block stays.
    for (const void* p : s.dormant) dormant_.erase(p);
    // A document made by this load goes as a whole; in an existing one, the top node is detached
    // and takes its descendants along.
    if (made_document) {
      release_document();
    } else if (built[0] && built[0]->getParentNode()) {
      built[0]->getParentNode()->removeChild(built[0]);
    }
  }
  return rc;
}

// Loads below the current root or, without a document, creates one from the block. The length is
// read but not changed.
int data_mgr_impl::load_tree_ex(const char* buffer, std::int32_t* length) {
  if (!buffer || !length || *length <= 0) return scom::ret_code(scom::ec::invalid_arg);
  return load_block(nullptr, false, buffer, *length);
}

// A null node behaves like load_tree_ex; any other has to belong to the current document, which
// load_block checks first.
int data_mgr_impl::load_into_node(DOMElement* node, const char* buffer, std::int32_t* length) {
  if (!buffer || !length || *length <= 0) return scom::ret_code(scom::ec::invalid_arg);
  return load_block(node, node != nullptr, buffer, *length);
}
