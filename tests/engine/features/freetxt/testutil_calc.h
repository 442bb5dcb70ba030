#pragma once
// Tests only: a calculator of the test's own under a name of the free-text factory's table for
// the scope of the object (the name's class is back afterwards).
#include <string>

#include "engine/features/freetxt/freetxt_factory.h"

namespace freetxt_test {

class scoped_maker {
 public:
  scoped_maker(const char* name, eftr::freetxt_maker make)
      : name_(name), kept_(eftr::eftr_freetxt_factory::replace_maker(name, make)) {}
  ~scoped_maker() {
    if (kept_) eftr::eftr_freetxt_factory::replace_maker(name_.c_str(), kept_);
  }
  scoped_maker(const scoped_maker&) = delete;
  scoped_maker& operator=(const scoped_maker&) = delete;

  // The maker the name had before (null for a name outside the table).
  eftr::freetxt_maker kept() const { return kept_; }

 private:
  std::string name_;
  eftr::freetxt_maker kept_;
};

}  // namespace freetxt_test
