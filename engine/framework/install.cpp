#include "engine/framework/install.h"

namespace cfg {
namespace {
install_value_reader& reader() {
  static install_value_reader r = nullptr;
  return r;
}
}  // namespace

void set_install_value_reader(install_value_reader r) { reader() = r; }

bool read_install_value(const char* name, std::string* value) {
  install_value_reader r = reader();
  return r && name && value && r(name, value);
}

}  // namespace cfg
