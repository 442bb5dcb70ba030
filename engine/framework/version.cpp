/*
 * Embeds the build's version texts in the binary as an ELF note and reads such texts back from a
 * file on disk. embedded_version checks the path, find_desc walks the section headers, and
 * scan_notes picks out the note by type and owner. The "key=value" texts are then searched for the
 * key. Most read problems end in an empty result, not an error.
 */
#include "engine/framework/version.h"

#include <elf.h>

#include <cstring>
#include <fstream>

#include "platform/win/file.h"
#include "platform/win/module.h"

#ifndef VEK_PRODUCT_VERSION
#define VEK_PRODUCT_VERSION "0.0.0"
#endif
#ifndef VEK_PRODUCT_NAME
#define VEK_PRODUCT_NAME ""
#endif
#ifndef VEK_LEGAL_COPYRIGHT
#define VEK_LEGAL_COPYRIGHT ""
#endif
#ifndef VEK_COMPANY_NAME
#define VEK_COMPANY_NAME ""
#endif

namespace scom {
namespace {

constexpr std::uint32_t k_note_type = 0x56455231;  // "1REV"
constexpr char k_note_owner[] = "Vek";

// The zero bytes separate the texts. In the literals that hold them, a letter follows \0; a digit
// from 0 to 7 there would be read as part of the octal escape.
#define VEK_VERSION_DESC                                                                      \
  "ProductVersion=" VEK_PRODUCT_VERSION "\0FileVersion=" VEK_PRODUCT_VERSION "\0ProductName=" \
      VEK_PRODUCT_NAME "\0LegalCopyright=" VEK_LEGAL_COPYRIGHT "\0CompanyName=" VEK_COMPANY_NAME

// The layout of an ELF note: three 32-bit words, the owner, then the text. The name and desc
// fields fill whole 4-byte units, so a 10-byte text takes 12, while descsz keeps the unpadded
// size.
struct version_note {
  std::uint32_t namesz;
  std::uint32_t descsz;
  std::uint32_t type;
  char name[4];
  char desc[(sizeof(VEK_VERSION_DESC) + 3) / 4 * 4];
};

}  // namespace

// The note itself. It lives in this file, which every user of the framework's module object
// links, so each engine library carries it.
extern const version_note k_version_note;
// The used attribute keeps the note in the object even when no code refers to it.
__attribute__((section(".note.vek.version"), used, aligned(4))) const version_note k_version_note = {
    sizeof(k_note_owner), sizeof(VEK_VERSION_DESC), k_note_type, "Vek", VEK_VERSION_DESC};

namespace detail {
const void* version_note_address() { return &k_version_note; }
}  // namespace detail

namespace {

template <class T>
bool read_at(const std::string& data, std::uint64_t offset, T* out) {
  // Testing the offset first keeps the subtraction from wrapping below zero.
  if (offset > data.size() || data.size() - offset < sizeof(T)) return false;
  std::memcpy(out, data.data() + offset, sizeof(T));
  return true;
}

// The desc texts of our version notes in one note area.
void scan_notes(const std::string& data, std::uint64_t off, std::uint64_t size, std::string* desc) {
  if (off > data.size() || size > data.size() - off) return;
  std::uint64_t pos = off, end = off + size;
  while (end - pos >= 12) {
    std::uint32_t namesz, descsz, type;
    read_at(data, pos, &namesz);
    read_at(data, pos + 4, &descsz);
    read_at(data, pos + 8, &type);
    // Sizes are rounded up to 4 in 64 bits, so a huge length cannot wrap. With namesz 4 and descsz
    // 10 at pos 0, the name is at 12, the text at 16 and the next note at 28.
    std::uint64_t name_off = pos + 12;
    std::uint64_t desc_off = name_off + ((std::uint64_t(namesz) + 3) & ~3ull);
    std::uint64_t next = desc_off + ((std::uint64_t(descsz) + 3) & ~3ull);
    if (next > end || desc_off > end) return;
    if (type == k_note_type && namesz == sizeof(k_note_owner) &&
        std::memcmp(data.data() + name_off, k_note_owner, sizeof(k_note_owner)) == 0)
      desc->assign(data.data() + desc_off, descsz);
    pos = next;
  }
}

// Reads size bytes at offset; false when the file is shorter.
bool read_part(std::ifstream& in, std::uint64_t offset, std::uint64_t size, std::string* out) {
  // Refuses more than 64 MiB before allocating, since the size may come straight from a file's
  // header.
  if (size > (64u << 20)) return false;
  out->assign(static_cast<std::size_t>(size), '\0');
  // An earlier short read leaves the stream failed, and seekg would then do nothing.
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  if (!in) return false;
  in.read(out->data(), static_cast<std::streamsize>(size));
  return static_cast<std::uint64_t>(in.gcount()) == size;
}

// The version note's text of an ELF file, read piece by piece (headers and note sections only).
std::string find_desc(const std::string& path) {
  std::string desc;
  std::ifstream in(path, std::ios::binary);
  std::string head;
  if (!in || !read_part(in, 0, sizeof(Elf64_Ehdr), &head)) return desc;
  Elf64_Ehdr eh;
  std::memcpy(&eh, head.data(), sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return desc;
  if (eh.e_shentsize != sizeof(Elf64_Shdr)) return desc;
  std::string table;
  for (std::uint32_t i = 0; i < eh.e_shnum; ++i) {
    Elf64_Shdr sh;
    // The end of this header must fit in 64 bits before its offset is used. A header that cannot
    // be read ends the search, whereas an unreadable note section is only skipped.
    if (eh.e_shoff > ~0ull - (std::uint64_t(i) + 1) * sizeof sh ||
        !read_part(in, eh.e_shoff + std::uint64_t(i) * sizeof sh, sizeof sh, &table))
      return desc;
    std::memcpy(&sh, table.data(), sizeof sh);
    if (sh.sh_type != SHT_NOTE) continue;
    std::string notes;
    if (!read_part(in, sh.sh_offset, sh.sh_size, &notes)) continue;
    scan_notes(notes, 0, notes.size(), &desc);
    if (!desc.empty()) break;
  }
  return desc;
}

}  // namespace

std::string embedded_version(const char* path, const char* key) {
  if (!key) return std::string();
  std::string file = path ? std::string(path) : win::ProgramPath();
  if (file.empty() || !win::PathExists(file) || win::IsDirectory(file)) return std::string();
  std::string desc = find_desc(win::ResolvePath(file));
  // With "=" in the prefix, the key "Product" does not match "ProductVersion=".
  std::string prefix = std::string(key) + "=";
  std::string found;
  // For "ProductVersion=0.0.0" the first zero byte is at 20, the value starts at 15 and the next
  // text at 21. If a key occurs twice, the later text wins.
  for (std::size_t pos = 0; pos < desc.size();) {
    std::size_t end = desc.find('\0', pos);
    if (end == std::string::npos) end = desc.size();
    std::string item = desc.substr(pos, end - pos);
    if (item.compare(0, prefix.size(), prefix) == 0) found = item.substr(prefix.size());
    pos = end + 1;
  }
  return found;
}

std::string product_version(const char* path) { return embedded_version(path, "ProductVersion"); }

}  // namespace scom
