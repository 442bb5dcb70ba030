#pragma once
// Values of the engine's installation key (HKEY_LOCAL_MACHINE "Software\Norvane Works\pexa\4.0"):
// "InstallPath" and the two cipher keys. Read from the registry store, or through a reader a host
// or test installs in its place.
#include <string>

namespace cfg {

constexpr const char* k_install_key = "Software\\Norvane Works\\pexa\\4.0";
constexpr const char* k_install_path_value = "InstallPath";

using install_value_reader = bool (*)(const char* name, std::string* value);
// Replaces the registry as the source of this library's installation values (null: registry).
void set_install_value_reader(install_value_reader reader);
// A text value (at most 520 bytes) of the installation key; false when absent.
bool read_install_value(const char* name, std::string* value);

}  // namespace cfg
