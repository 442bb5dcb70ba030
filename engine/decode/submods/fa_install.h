#pragma once
// The decoding module library's hook for the alignment sub-modules (kept free of their headers).
namespace decinvoke {
// Installs the makers of the alignment sub-modules into the factory's rows (once per library).
void install_fa_submods();
}  // namespace decinvoke
