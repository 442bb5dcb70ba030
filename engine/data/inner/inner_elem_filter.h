#pragma once
// The element filter: one wrapper for each of the 27 element names, and for each name a construct
// binding (wrapper message -> a new element of its inner_data field) and a parse binding (the
// first element of that field with the name -> wrapper message). Name lists separate names with
// '|'; blanks around a name (the full-width space included) are ignored, and names match exactly.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/com_data_fmt/inner_data.pb.h"
#include "engine/data/inner/inner_elem.h"

namespace com_data_fmt {

class inner_elem_filter {
 public:
  using binding = std::function<void(inner_elem_filter&, data_format::inner_data&)>;

  inner_elem_filter();
  ~inner_elem_filter();
  inner_elem_filter(const inner_elem_filter&) = delete;
  inner_elem_filter& operator=(const inner_elem_filter&) = delete;

  void set_context(const data_format::inner_elem_context& context) { context_ = context; }
  // The wrapper registered under name, or null.
  data_format::inner_elem_i* find_elem(const char* name);
  // Resets every wrapper, in name order.
  void reset_all();

  // Builds the named elements into message: 0; -1 for an empty list or at the first unknown
  // name (logged; the elements before it stay). A wrapper without data is left out silently.
  int execute_construct(const char* names, data_format::inner_data* message);
  int construct_all(data_format::inner_data* message);
  // Writes the named elements of message back into the tree: 0; -1 for an empty list or an
  // unknown name; the first failing wrapper's code (logged).
  int execute_parsing(const char* names, data_format::inner_data* message);
  int parse_all(data_format::inner_data* message);

  // The names of a list, in order.
  static std::vector<std::string> split_names(const char* names);
  // The registered names, in registration order.
  std::vector<std::string> names() const;

 private:
  void register_all();
  void destroy_all();
  void construct_one(const std::string& name, data_format::inner_elem_i* elem, data_format::inner_data* message);
  int parse_one(const std::string& name, data_format::inner_elem_i* elem, data_format::inner_data* message);

  std::map<std::string, data_format::inner_elem_i*> elements_;
  std::vector<std::pair<std::string, data_format::inner_elem_i*>> registered_;
  std::map<std::string, binding> construct_bindings_;
  std::map<std::string, binding> parse_bindings_;
  data_format::inner_elem_context context_;
};

}  // namespace com_data_fmt
