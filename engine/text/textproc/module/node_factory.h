#pragma once
// The factory of element parsers: one parser per element name of a paper, made from the create
// table (element name -> parser and level), kept in a name map and in the order of production.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/text/textproc/module/node_parser.h"

namespace textproc {

template <class T>
class factory_i {
 public:
  using entry = std::pair<std::string, T*>;
  using iterator = typename std::vector<entry>::const_iterator;
  virtual ~factory_i() = default;
  virtual const char* name() const = 0;
  virtual int produce(const std::string& names) = 0;
  virtual T* find(const std::string& name) const = 0;
  virtual int unused_1() { return 0; }
  virtual int unused_2() { return 0; }
  virtual iterator begin() const = 0;
  virtual iterator end() const = 0;
  virtual int count() const = 0;
  virtual void clear() = 0;
  virtual T* create(const std::string& name) = 0;
};

template <class T>
class factory_base : public factory_i<T> {
 public:
  using typename factory_i<T>::entry;
  using typename factory_i<T>::iterator;
  ~factory_base() override { factory_base::clear(); }
  const char* name() const override { return ""; }
  // Clears, then makes one parser per "|"-separated name: 0, or -1 (logged) at the first name the
  // create table does not know.
  int produce(const std::string& names) override;
  T* find(const std::string& name) const override {
    auto it = map_.find(name);
    return it == map_.end() ? nullptr : it->second;
  }
  iterator begin() const override { return list_.begin(); }
  iterator end() const override { return list_.end(); }
  int count() const override { return static_cast<int>(list_.size()); }
  void clear() override {
    for (auto& e : list_) delete e.second;
    list_.clear();
    map_.clear();
  }
  T* create(const std::string&) override { return nullptr; }

 protected:
  void add(const std::string& name, T* parser) {
    map_[name] = parser;
    list_.emplace_back(name, parser);
  }

 private:
  std::map<std::string, T*> map_;
  std::vector<entry> list_;
};

class node_factory : public factory_base<node_parser_i> {
 public:
  ~node_factory() override = default;
  using factory_base<node_parser_i>::produce;
  // The create table: the parser of an element name, null for a name the module skips.
  node_parser_i* create(const std::string& name) override;
  // One parser for an element: 28693 when the name was produced already; 0 (with a warning,
  // nothing made) for a name the table does not know; else 0.
  virtual int produce(const std::string& name, const std::string& text);
  virtual void set_paper_info(paper_info_mgr_i* tree) { tree_ = tree; }
  virtual void set_parser(parser_base* context) { context_ = context; }
  virtual int init() {
    max_level_ = 0;
    return 0;
  }
  virtual int reset() {
    clear();
    max_level_ = 0;
    return 0;
  }
  virtual int fini() { return reset(); }
  virtual int max_level() const { return max_level_; }

 private:
  paper_info_mgr_i* tree_ = nullptr;
  parser_base* context_ = nullptr;
  int max_level_ = 0;
};

// The level of an element name in the create table; -1 for a name the table does not know.
int element_level(const std::string& name);

}  // namespace textproc
