#pragma once
// Values of the engine's installation key (HKEY_LOCAL_MACHINE "Software\Norvane Works\pexa\4.0"):
// "InstallPath" and the two cipher keys. Read through a reader the host installs; without one
// every value reads as absent.
#include <string>

namespace cfg {

constexpr const char* k_install_key = "Software\\Norvane Works\\pexa\\4.0";
constexpr const char* k_install_path_value = "InstallPath";

using install_value_reader = bool (*)(const char* name, std::string* value);
// Installs the reader of this library (null: none).
void set_install_value_reader(install_value_reader reader);
bool read_install_value(const char* name, std::string* value);

}  // namespace cfg
