#pragma once
// Foundries and the resource group of a resource-loader library.
//
// Each resource type has one foundry that knows the type's registered name and id, makes empty
// objects of the type and recognises and deletes them again. The library's one resource group
// asks its foundries in list order and keeps the objects it handed out ("live") until they are
// given back through it.
#include <list>
#include <new>
#include <string>

#include "engine/res/res_object.h"
#include "platform/base/mutex.h"

namespace sres::aux {

class res_foundry {
 public:
  res_foundry(const char* name, int id) : name_(name ? name : ""), id_(id) {}
  // 0 with a new object (or null when it could not be made) in *out when id matches; else -1 and
  // *out untouched.
  virtual int create_from_id(int id, SRes_Resource** out) = 0;              // 1
  virtual int create_from_name(const char* name, SRes_Resource** out) = 0;  // 2
  // 0 when the foundry claims the object (by its loaded name, else by its loaded type id) and has
  // deleted it; -1 otherwise.
  virtual int destroy_resource(SRes_Resource* res) = 0;                     // 3
  virtual int spare_a(void*, void*) { return -1; }                           // 4
  virtual int spare_b(void*, void*) { return -1; }                           // 5
  virtual ~res_foundry() = default;                                          // 6

  const std::string& name() const { return name_; }
  int id() const { return id_; }

 protected:
  bool name_matches(const char* name) const { return !name_.empty() && name && name_ == name; }
  bool id_matches(int id) const { return id_ != 0 && id != 0 && id == id_; }
  bool claims(SRes_Resource* res) const {
    if (!res) return false;
    if (!name_.empty() && name_ == res->name()) return true;
    return id_ != 0 && res->type() == id_;
  }

  std::string name_;
  int id_;
};

// A registered name and id whose type this library does not provide: declines everything.
class res_foundry_pending : public res_foundry {
 public:
  using res_foundry::res_foundry;
  int create_from_id(int, SRes_Resource**) override { return -1; }
  int create_from_name(const char*, SRes_Resource**) override { return -1; }
  int destroy_resource(SRes_Resource*) override { return -1; }
};

template <class T>
class res_foundry_t : public res_foundry {
 public:
  using res_foundry::res_foundry;
  int create_from_id(int id, SRes_Resource** out) override {
    if (!out || !id_matches(id)) return -1;
    *out = make();
    return 0;
  }
  int create_from_name(const char* name, SRes_Resource** out) override {
    if (!out || !name_matches(name)) return -1;
    *out = make();
    return 0;
  }
  // An object claimed by name or id whose dynamic type is another was still made by this library:
  // it is deleted through its virtual destructor rather than leaked.
  int destroy_resource(SRes_Resource* res) override {
    if (!claims(res)) return -1;
    if (!dynamic_cast<T*>(res))
      log_warning("res_foundry::destroy_resource | resource %s (type %d) is not a %s; deleted.", res->name(),
                  res->type(), name_.c_str());
    delete res;
    return 0;
  }

 private:
  static SRes_Resource* make() {
    try {
      return new (std::nothrow) T();
    } catch (...) {
      return nullptr;
    }
  }
};

class res_group {
 public:
  // Takes ownership of the count foundries of list (deleted, and their places cleared, when the
  // group ends).
  res_group(res_foundry** list, int count) : foundries_(list), count_(list ? count : 0) {}
  res_group(const res_group&) = delete;
  res_group& operator=(const res_group&) = delete;
  virtual ~res_group();

  // 0 with a new live object in *out; -1 when no foundry makes one (*out untouched).
  int create_from_name(const char* name, SRes_Resource** out);
  int create_from_id(int id, SRes_Resource** out);
  // 0 when res was live and a foundry released it; -1 otherwise.
  int destroy_resource(SRes_Resource* res);

  std::size_t live_count();
  bool is_live(SRes_Resource* res);

 private:
  template <class Ask>
  int create(SRes_Resource** out, Ask ask);

  std::list<SRes_Resource*> live_ GUARDED_BY(lock_);
  vek::Mutex lock_;
  res_foundry** foundries_;
  int count_;
};

}  // namespace sres::aux
