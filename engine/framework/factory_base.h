#pragma once
// The named-product factory: products made by name from a "|"-separated list, kept in a name map
// and in the order of production; the factory owns its products. A derived factory supplies the
// create step (one product for one name).
//
// produce clears the factory first, then splits the list at "|" (pieces of at most 5119 bytes),
// trims each piece of bytes up to 0x20 and of GBK full-width blanks, skips empty pieces and makes
// one product per piece in order; at the first name without a product it logs
// "factory_base::produce cannot produce "<name>"!" and answers -1, keeping what it made so far.
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/framework/log.h"
#include "engine/framework/text.h"

template <class Product>
class factory_i {
 public:
  using entry = std::pair<std::string, Product*>;
  using list_type = std::vector<entry>;

  virtual ~factory_i() = default;                                      // 0
  virtual const char* name() = 0;                                      // 1
  // Products for a "|"-separated list of names: 0, or -1 at the first name without a product.
  virtual int produce(const char* names) = 0;                          // 2
  virtual Product* find(const char* name) = 0;                         // 3
  virtual int unused_4() = 0;                                          // 4
  virtual int unused_5() = 0;                                          // 5
  virtual typename list_type::iterator begin() = 0;                    // 6
  virtual typename list_type::iterator end() = 0;                      // 7
  virtual std::size_t count() = 0;                                     // 8
  // Destroys every product and empties the map and the list.
  virtual void clear() = 0;                                            // 9
};

template <class Product>
class factory_base : public factory_i<Product> {
 public:
  using typename factory_i<Product>::list_type;

  factory_base() = default;
  factory_base(const factory_base&) = delete;
  factory_base& operator=(const factory_base&) = delete;
  ~factory_base() override { factory_base::clear(); }

  const char* name() override { return name_; }
  int produce(const char* names) override {
    clear();
    std::vector<std::string> pieces;
    scom::split_str("|", names ? names : "", &pieces, true, true);
    for (std::string& piece : pieces) {
      scom::trim_gbk(piece, ' ', true);
      if (piece.empty()) continue;  // a piece of full-width blanks only
      Product* product = create(piece.c_str());
      if (!product) {
        log_error("factory_base::produce cannot produce \"%s\"!", piece.c_str());
        return -1;
      }
      record(piece, product);
    }
    return 0;
  }
  Product* find(const char* name) override {
    auto it = map_.find(name ? name : "");
    return it == map_.end() ? nullptr : it->second;
  }
  int unused_4() override { return 0; }
  int unused_5() override { return 0; }
  typename list_type::iterator begin() override { return list_.begin(); }
  typename list_type::iterator end() override { return list_.end(); }
  std::size_t count() override { return list_.size(); }
  // Every product of the list goes, also one whose name was produced twice (the map then holds
  // only the later one).
  void clear() override {
    for (auto& e : list_) delete e.second;
    map_.clear();
    list_.clear();
  }
  // One product for the name, or null.
  virtual Product* create(const char*) { return nullptr; }  // 10

 protected:
  void record(const std::string& name, Product* product) {
    map_[name] = product;
    list_.emplace_back(name, product);
  }

  char name_[64] = {};
  std::map<std::string, Product*> map_;
  list_type list_;
};

// A factory whose products read one configuration object C; the factory keeps a pointer to it
// for the derived create.
template <class Product, class C>
class factory_mod_base : public factory_base<Product> {
 public:
  virtual void set_cfg(C* cfg) { cfg_ = cfg; }  // 11

 protected:
  C* cfg_ = nullptr;
};
