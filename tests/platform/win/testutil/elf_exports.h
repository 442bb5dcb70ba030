/*
 * Reads a whole 64-bit ELF file into memory, walks its section headers to the dynamic symbol table
 * and collects the names that pass the filter in a set. A file that cannot be read or is shorter
 * than the ELF header gives an empty set.
 */
#pragma once
// Test-only: the names a shared library exports (defined functions and objects, global or weak,
// default visibility), read from the file's dynamic symbol table.
#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace testutil {

inline std::set<std::string> ExportedNames(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string elf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::set<std::string> names;
  Elf64_Ehdr eh;
  if (elf.size() < sizeof eh) return names;
  std::memcpy(&eh, elf.data(), sizeof eh);
  // A header that would run past the end of the file comes back zeroed; its type is then SHT_NULL,
  // which the loop skips.
  auto section = [&](std::size_t i) {
    Elf64_Shdr sh{};
    const std::size_t at = eh.e_shoff + i * sizeof sh;
    if (at + sizeof sh <= elf.size()) std::memcpy(&sh, elf.data() + at, sizeof sh);
    return sh;
  };
  for (std::size_t i = 0; i < eh.e_shnum; ++i) {
    const Elf64_Shdr sym = section(i);
    if (sym.sh_type != SHT_DYNSYM) continue;
    // The symbol table's sh_link is the index of its string table, into which st_name is an
    // offset.
    const Elf64_Shdr str = section(sym.sh_link);
    for (std::size_t at = sym.sh_offset; at + sizeof(Elf64_Sym) <= sym.sh_offset + sym.sh_size; at += sizeof(Elf64_Sym)) {
      Elf64_Sym s;
      std::memcpy(&s, elf.data() + at, sizeof s);
      const int bind = ELF64_ST_BIND(s.st_info), type = ELF64_ST_TYPE(s.st_info);
      if (s.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK) ||
          (type != STT_FUNC && type != STT_OBJECT) || ELF64_ST_VISIBILITY(s.st_other) != STV_DEFAULT) {
        continue;
      }
      if (str.sh_offset + s.st_name < elf.size()) names.insert(elf.c_str() + str.sh_offset + s.st_name);
    }
  }
  return names;
}

}  // namespace testutil
