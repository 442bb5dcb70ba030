#pragma once
// The data tree every engine module shares: a document of the XML library whose elements are the
// tree's nodes. Modules in any library hold element pointers and call both the element's own DOM
// operations and the manager's; the conventions below are therefore a contract between libraries.
//
//  - A named value of a node is a user-data entry of the element, keyed by the value's (wide)
//    name, that points at a private_attr record. A value that is also declared has a DOM
//    attribute of the same name with an empty text; the attribute carries the value's text only
//    in XML output.
//  - The node's text value is the record stored under the text key "cont_data".
//  - Marks are user-data entries whose data is the pointer value 1: "serialize" (the node belongs
//    to the binary form), "output" (the node belongs to the XML output) and "eval_item".
//  - The root may carry "heap_mgr": the pool registry (engine/data/pools) from which modules in
//    any library take records and data cells for the tree.
//
// The manager owns its document and its own pool registry (value records in blocks of 200 then
// 50, the byte pool of loaded names and data, the pool of node-pointer arrays); records and cells
// taken from the root's "heap_mgr" belong to that registry's owner. It takes no lock: one
// evaluation thread uses a tree at a time. Operations that return an engine code record its text
// (0 "OK" on success). Narrow names are engine text (the engine code page).
//
// The binary form and the XML output are in tree_binary.cpp and tree_xml.cpp.
#include <cstdint>
#include <set>
#include <string>

#include <xercesc/util/XercesDefs.hpp>

#include "engine/data/datatrees/output_rule.h"
#include "engine/data/datatrees/seri_class.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMDocument;
class DOMElement;
class DOMNode;
XERCES_CPP_NAMESPACE_END
using DOMDocument = XERCES_CPP_NAMESPACE::DOMDocument;
using DOMElement = XERCES_CPP_NAMESPACE::DOMElement;
using DOMNode = XERCES_CPP_NAMESPACE::DOMNode;

class heap_mgr;
template <class T>
class elem_pool_no_reuserable;

class data_mgr_impl : public seri_class {
 public:
  // The record of one value. A new record is all zero.
  struct private_attr {
    std::int32_t type = 0;   // type code of the data (value type codes below)
    std::int32_t flags = 0;  // 0x01 binary form, 0x10 with 0x01: an object (seri_class), 0x100 XML text
    void* data = nullptr;    // the value's bytes or object (not owned by the record)
    std::int32_t size = 0;   // bytes of the data (a text: its length plus the terminator)

    // Zeroes the record when its size is positive.
    void clear() {
      if (size > 0) *this = private_attr();
    }
  };

  // Type codes: 1 int, 2 unsigned, 3 float, 4 raw bytes, 5 narrow text, 6 bool (one byte),
  // 7 32-bit integer; others have no text form.
  static constexpr std::int32_t k_flag_binary = 0x01, k_flag_object = 0x10, k_flag_xml = 0x100;
  static constexpr std::int32_t k_flags_object = k_flag_binary | k_flag_object;

  // A decoded element record of the binary form (37 bytes in the block).
  struct element_record {
    std::uint32_t name_offset = 0, name_length = 0;
    std::uint8_t output = 0;
    std::uint32_t value_offset = 0, value_count = 0;
    std::uint32_t text_offset = 0, text_size = 0, text_flags = 0, text_type = 0;
    std::int32_t ext = 0;  // class-specific field
  };

  data_mgr_impl();
  data_mgr_impl(const data_mgr_impl&) = delete;
  data_mgr_impl& operator=(const data_mgr_impl&) = delete;

  // 0: releases the document and every pool.
  ~data_mgr_impl() override;
  // 1-3 (the tree as a serialisable object): get_tree_serial_size, serialize_tree, load_tree.
  // The size and the writing are those of the root (tree_binary.cpp); loading has no body here.
  int get_serialize_size(std::int32_t* size) override;
  int serialize(char* buffer, std::int32_t* length) override;
  int unserialize(const char* buffer, std::int32_t length) override = 0;
  int get_tree_serial_size(std::int32_t* size) { return get_serialize_size(size); }
  int serialize_tree(char* buffer, std::int32_t* length) { return serialize(buffer, length); }
  int load_tree(const char* buffer, std::int32_t length) { return unserialize(buffer, length); }

  virtual int reset();                                                                   // 4: clear
  // Destroys every pool of the manager (records and bytes it handed out go with them) and
  // releases the document. 0.
  virtual int clear();                                                                   // 5
  // A new document whose root is named name, marked "serialize" and "output", with "heap_mgr"
  // = heap when heap is not null. 8 and *out = the existing root when there is one; 520 when
  // the document cannot be made (*out untouched); 6 without name or out.
  virtual int create_root(const char* name, DOMElement** out, void* heap);              // 6
  virtual DOMElement* get_root();                                                        // 7
  // The node's name as narrow text into out (capacity bytes with the terminator): 6 without
  // node or buffer, 36 when it does not fit.
  virtual int get_node_name(DOMElement* node, char* out, int capacity);                 // 8
  // Clears the value under name and removes the attribute of that name: 0, 2055 when the node
  // holds no value under the name, 6 without node or name. The record stays in its pool.
  virtual int remove_value(DOMElement* node, const char* name);                         // 9
  virtual int remove_text(DOMElement* node);                                             // 10
  virtual bool has_children(DOMElement* node);                                           // 11
  virtual DOMElement* first_child(DOMElement* node);                                     // 12
  // The child at index, null when out of range.
  virtual DOMElement* child_at(DOMElement* node, int index);                             // 13
  virtual int child_count(DOMElement* node);                                             // 14
  virtual DOMElement* last_child(DOMElement* node);                                      // 15
  // The parent (the root's parent is the document node), or null.
  virtual DOMNode* parent_of(DOMElement* node);                                          // 16
  virtual DOMElement* prev_sibling(DOMElement* node);                                    // 17
  virtual DOMElement* next_sibling(DOMElement* node);                                    // 18
  // Takes every child out of the tree (they stay owned by the document): 0, 6 for null.
  virtual int remove_children(DOMElement* node);                                         // 19
  // The root releases the whole document (the pools stay); another node leaves its parent.
  // *node becomes null. 0, 6 for null.
  virtual int delete_node(DOMElement** node);                                            // 20
  // A copy in this document, not inserted anywhere, without user data; null for null.
  virtual DOMElement* clone_node(DOMElement* node, bool deep);                           // 21
  // A copy of a node of any document in this one, not inserted anywhere. Every attribute of the
  // copy for which the source holds a value record gets a new record of its own with the same
  // fields (the data is shared). Marks, the text value and values below it are not carried.
  virtual DOMElement* import_node(DOMElement* node, bool deep);                          // 22
  // Appends child when index is negative or not below the child count, else inserts it before
  // the child at index; nothing when either is null.
  virtual void insert_child(DOMElement* parent, DOMElement* child, int index);          // 23
  // The result XML of node (the root when null) in UTF-8, kept in the cache; its byte count.
  // 0 without a root.
  virtual int get_xml_size(int reserved, DOMElement* node);                              // 24
  // Moves every position ("pos" attribute) of an XML fragment by offset, except a position 0,
  // whose following length ("len") grows by offset instead. 0, -1 (text unchanged) for a value
  // of more than eight digits.
  virtual int shift_positions(std::u16string* text, int offset);                         // 25
  // One quoted number of shift_positions at text[*at]: appends it shifted to out.
  virtual int shift_position_step(const std::u16string& text, std::size_t* at, std::u16string* out,
                                  int offset, bool zero_keeps);                          // 26
  // Fills buffer with zeros and copies the cached result text (made as get_xml_size does when
  // the cache is empty) without a terminator: 0, 36 when length is below the text's length,
  // 0x80000000 without a root, 6 without buffer.
  virtual int get_xml(char* buffer, int length, int reserved, DOMElement* node);        // 27
  // Writes the XML of node (the root when null, wrapper "output", no renaming) to the file with
  // CR LF line ends. Nothing without path or root, or when the file cannot be written.
  virtual void write_xml_file(const char* path, DOMElement* node);                      // 28
  // The binary form of a subtree: its size (kept as the last computed size; 17 without a
  // document), the writing against that size (6 without buffer, 521 when length is below it),
  // and reading (6 without buffer or length, 40 for a malformed block, 520 without scratch).
  virtual int get_node_serial_size(DOMElement* node, std::int32_t* size);                // 29
  virtual int serialize_node(DOMElement* node, char* buffer, std::int32_t* length);      // 30
  virtual int load_tree_ex(const char* buffer, std::int32_t* length);                    // 31
  virtual int load_into_node(DOMElement* node, const char* buffer, std::int32_t* length);  // 32
  // Asked before a value becomes XML text: true keeps it out. False here.
  virtual bool keep_value_out(const char* name, void* data, DOMElement* copy);           // 33
  // Steps of the binary form (tree_binary.cpp).
  virtual void reset_counters();                                                         // 34
  virtual void count_subtree(DOMNode* node);                                             // 35
  virtual int count_element(DOMElement* element);                                        // 36
  virtual std::uint64_t name_size(const char16_t* name);                                 // 37
  virtual std::uint64_t value_size(private_attr* record);                                // 38
  virtual int write_subtree(DOMNode* node, std::uint32_t parent_index, bool top);        // 39
  virtual int write_element(DOMElement* element);                                        // 40
  // The class-specific field of a written element record: 0 here.
  virtual std::int32_t write_element_ext(DOMElement* element);                           // 41
  // Writes a name into the name section: its offset there and its length.
  virtual int write_name(const char16_t* name, bool element_name, std::uint32_t* offset,
                         std::uint32_t* length);                                         // 42
  // Writes a value's data into the data section: its offset there and the bytes written.
  virtual int write_value(private_attr* record, std::uint32_t* offset, std::uint32_t* size);  // 43
  virtual int read_subtree(std::uint32_t index_offset, int depth);                       // 44
  virtual DOMElement* read_element(DOMElement* parent, std::size_t loaded);              // 45
  // The element a loaded record becomes below parent: none here, so a plain tree reads only a
  // block of one element into an empty manager.
  virtual DOMElement* make_loaded_node(DOMElement* parent, const char* name, const element_record* record);  // 46
  virtual void add_neighbour_texts(DOMElement* element, DOMElement* node);               // 47
  // Takes a data pointer out of the set of dormant objects; how many entries went (0 or 1).
  virtual int forget_dormant_object(const void* data);                                   // 48

  // The output rules the result XML follows (not owned; null: every marked node and every
  // value with flag 0x100).
  virtual void set_output_rules(const output_rule_list* rules);
  virtual const output_rule_list* output_rules();
  // Whether data is an object value that a loaded block supplied as raw bytes and that no module
  // has rebuilt yet.
  virtual bool is_dormant(const void* data);

  // The text key.
  static constexpr const char* k_text_key = "cont_data";

  // Replaces out with the value name of node read as text (its size minus the terminator): 0,
  // 2055 when the node holds no such value, 6 without node or name.
  static int read_node_text(const char* name, std::string* out, DOMElement* node);

 protected:
  // The manager's own pool registry (made on first use) and its pools.
  heap_mgr* pools();
  private_attr* new_record();
  // The pool of node-pointer arrays (blocks of 20, then 10 pointers), or null.
  elem_pool_no_reuserable<DOMElement*>* node_arrays();
  // Makes a document whose root is named name (under the process-wide XML lock); null when the
  // library cannot make one (the reason goes to the standard error stream).
  static DOMDocument* make_document(const char16_t* name);
  // Releases the document (errors of the library go to the standard error stream).
  void release_document();
  void set_document(DOMDocument* doc);
  // Text of node for a request: the wrapper element, pruning, the writer, UTF-8.
  std::string make_xml(DOMElement* node, const char16_t* wrapper, bool rename);
  // Prunes an imported copy against its source (tree_xml.cpp).
  void prune_copy(DOMNode* copy, DOMNode* source, bool deep);
  // Appends a copy of source's records of the copy's attributes to copy (import_node).
  void copy_records(DOMElement* copy, DOMElement* source);
  // The node a value hook appended to an output copy; the pruning passes over it once.
  void set_skip_node(DOMNode* node) { skip_node_ = node; }

  DOMDocument* doc_ = nullptr;
  DOMElement* root_ = nullptr;
  std::string xml_cache_;  // empty: no cached text
  std::set<const void*> dormant_;

  // Binary form: counters of the size computation and the last computed size.
  std::uint64_t elements_ = 0, values_ = 0, name_bytes_ = 0, data_bytes_ = 0;
  std::int64_t last_size_ = -1;
  // Writing: the block and each section's start, end and write position.
  struct section {
    std::uint64_t start = 0, end = 0, at = 0;
  };
  char* out_ = nullptr;
  section index_, elements_out_, values_out_, names_out_, data_out_;
  // Reading (tree_binary.cpp).
  struct load_state;
  load_state* load_ = nullptr;

 private:
  const output_rule_list* rules_ = nullptr;
  DOMNode* skip_node_ = nullptr;
  heap_mgr* pools_ = nullptr;

  // tree_xml.cpp
  bool element_passes(DOMNode* source);
  bool value_passes(DOMElement* copy, const std::string& name, const private_attr* record);
  void convert_values(DOMElement* copy, DOMElement* source);
  // tree_binary.cpp
  int load_block(DOMElement* node, bool into_node, const char* buffer, std::int32_t length);
  int write_children(DOMNode* first, std::uint32_t parent_index);
};
