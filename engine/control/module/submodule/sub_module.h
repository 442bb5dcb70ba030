#pragma once
// A sub-module: one step of a module of the evaluation chain (speech processing, feature
// extraction, decoding, scoring, ...). The module's proxy calls the operations of every
// configured sub-module in list order and stops at the first that answers non-zero. Every
// operation but name answers an engine result code (0 success); the pass argument is the step
// procedure's, handed on. Data is the module's record that all its sub-modules share.
//
// sub_module_base is the base of every sub-module of every module: each step succeeds and does
// nothing, except the two a module gives meaning through its item binding (Item):
//  - ready calls Item::bind_item(), which binds the current evaluation item (the paper tree, the
//    audio, the features, ...) into the sub-module or the record;
//  - fini calls Item::forget_item().
// Item derives from sub_module_core<Data>, which holds the name and the record, names a sub-module
// made without a name "sub_module_base" and whose two hooks answer 0; Item hides what it changes
// and may add its own virtual steps (numbered after the ten of the interface) and the accessors of
// what it binds. A module names its base once:
//   using sub_module_base = pexa::sub_module_base<submod_data, item_binding>;
//
// Driven by one evaluation thread at a time; nothing here is owned but the name.
#include <string>
#include <type_traits>

namespace pexa {

template <class Data>
class sub_module_i {
 public:
  using data_type = Data;

  virtual ~sub_module_i() = default;                   // 0
  virtual const char* name() = 0;                      // 1
  virtual int set_submod_data(Data* data) = 0;         // 2
  virtual int init() = 0;                              // 3
  virtual int fini() = 0;                              // 4
  virtual int reset() = 0;                             // 5
  virtual int clear() = 0;                             // 6
  virtual int ready() = 0;                             // 7
  virtual int run(int pass) = 0;                       // 8
  virtual int first_run(int pass) = 0;                 // 9
  virtual int final_run(int pass) = 0;                 // 10
};

// What every sub-module holds, and the item binding of a module that binds nothing.
template <class Data>
class sub_module_core {
 public:
  Data* data() const { return submod_data_; }

 protected:
  sub_module_core() = default;
  ~sub_module_core() = default;
  sub_module_core(const sub_module_core&) = delete;
  sub_module_core& operator=(const sub_module_core&) = delete;

  static constexpr const char* default_name = "sub_module_base";  // a sub-module made without a name
  int bind_item() { return 0; }                                    // ready
  int forget_item() { return 0; }                                  // fini

  std::string name_;
  Data* submod_data_ = nullptr;
};

template <class Data, class Item = sub_module_core<Data>>
class sub_module_base : public sub_module_i<Data>, public Item {
  static_assert(std::is_base_of_v<sub_module_core<Data>, Item>, "an item binding derives from sub_module_core");

 public:
  explicit sub_module_base(const char* name = Item::default_name) { this->name_ = name ? name : ""; }
  ~sub_module_base() override = default;

  const char* name() override { return this->name_.c_str(); }
  int set_submod_data(Data* data) override {
    this->submod_data_ = data;
    return 0;
  }
  int init() override { return 0; }
  int fini() override { return this->forget_item(); }
  int reset() override { return 0; }
  int clear() override { return 0; }
  int ready() override { return this->bind_item(); }
  int run(int) override { return 0; }
  int first_run(int) override { return 0; }
  int final_run(int) override { return 0; }
};

}  // namespace pexa
