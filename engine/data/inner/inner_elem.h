#pragma once
// Element wrappers: each moves one named piece of evaluation data between the evaluation tree
// and one element message of the engine's schema. construct_pb reads the tree into the message;
// parse_pb writes the message (filled by the element filter) back into the tree, creating the
// nodes and objects it needs. While a wrapper's parsed flag is set it owns what its parse_pb
// created and hung on the tree; reset (and the destructor) hand those objects back.
#include <cstdint>
#include <string>

#include <google/protobuf/message.h>

#include "engine/data/heap/element_heap.h"

class eva_data_mgr_i;

namespace data_format {

// What a wrapper works with: the data manager and the element heap of the evaluation (neither
// owned).
struct inner_elem_context {
  eva_data_mgr_i* data_mgr = nullptr;
  pool_map* heap = nullptr;
};

class inner_elem_i {
 public:
  virtual ~inner_elem_i() = default;                                    // 0
  virtual const char* name() = 0;                                       // 1
  virtual void set_name(const char* name) = 0;                          // 2
  virtual void set_context(const inner_elem_context& context) = 0;      // 3
  virtual int reset() = 0;                                              // 4
  virtual int construct_pb() = 0;                                       // 5
  virtual int parse_pb() = 0;                                           // 6
  virtual void copy_from(inner_elem_i* other) = 0;                      // 7
  virtual bool parse_from_string(const std::string& bytes) = 0;         // 8
  virtual bool parse_from_array(const void* data, int size) = 0;        // 9
  virtual bool serialize_to_string(std::string* bytes) = 0;             // 10
  virtual bool serialize_to_array(void* data, int capacity) = 0;        // 11
  virtual int byte_size() = 0;                                          // 12
  // The wrapper's message.
  virtual google::protobuf::Message* message() = 0;
};

template <class T>
class inner_elem_base : public inner_elem_i {
 public:
  inner_elem_base() = default;
  inner_elem_base(const inner_elem_base&) = delete;
  inner_elem_base& operator=(const inner_elem_base&) = delete;

  const char* name() override { return name_.c_str(); }
  void set_name(const char* name) override { name_ = name ? name : ""; }
  void set_context(const inner_elem_context& context) override {
    data_mgr_ = context.data_mgr;
    heap_ = context.heap;
  }
  int reset() override {
    if (parsed_) release();
    msg_.Clear();
    parsed_ = false;
    return 0;
  }
  int construct_pb() override { return 0; }
  int parse_pb() override {
    parsed_ = true;
    return 0;
  }
  void copy_from(inner_elem_i* other) override {
    if (!other || other == this) return;
    const google::protobuf::Message* m = other->message();
    if (!m || m->GetDescriptor() != msg_.GetDescriptor()) return;
    msg_.Clear();
    msg_.MergeFrom(*m);
  }
  bool parse_from_string(const std::string& bytes) override { return msg_.ParseFromString(bytes); }
  bool parse_from_array(const void* data, int size) override { return msg_.ParseFromArray(data, size); }
  bool serialize_to_string(std::string* bytes) override { return bytes && msg_.SerializePartialToString(bytes); }
  bool serialize_to_array(void* data, int capacity) override {
    if (!data || capacity < byte_size()) return false;
    return msg_.SerializePartialToArray(data, capacity);
  }
  int byte_size() override { return static_cast<int>(msg_.ByteSizeLong()); }
  google::protobuf::Message* message() override { return &msg_; }

  T& msg() { return msg_; }
  bool parsed() const { return parsed_; }

 protected:
  // Hands back what parse_pb created and hung on the tree (reset calls it while the parsed flag
  // is set).
  virtual void release() {}

  std::string name_;
  eva_data_mgr_i* data_mgr_ = nullptr;
  T msg_;
  pool_map* heap_ = nullptr;
  bool parsed_ = false;
};

}  // namespace data_format
