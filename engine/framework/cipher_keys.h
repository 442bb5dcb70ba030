#pragma once
// The two cipher keys of the engine (16 bytes each, written as 32 hexadecimal characters: K1 then
// K2). They are installation settings, read from the installation key beside "InstallPath"; these
// are their defaults, which the build's encipher tool uses too. Never logged.

namespace cfg {

// Papers and re-scoring data (key kind 0).
constexpr const char* k_paper_key_value = "PaperKey";
constexpr const char* k_paper_key_default = "5b1e9d07c4a2f86315e0b7d94c6a2f81";
// Configuration units of the configuration subfolders (key kind 1).
constexpr const char* k_unit_key_value = "UnitKey";
constexpr const char* k_unit_key_default = "a7d3610fe25c48b9039e7f1ad6c2845e";

}  // namespace cfg
