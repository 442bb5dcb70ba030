#pragma once
// Writer of the front end's resource file: a container with the head "IsResV6", its total size at
// offset 8, the number of directory entries at 12 and 24-byte entries from 16 ({id as uint32,
// uint16, uint16, 8 bytes; uint32 offset from the container start; uint32 size}), followed by the
// sections. A section is bytes or a nested container of the same layout.
//
// The layout text the builder reads, one item a line ('#' starts a comment):
//   section {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}   opens a section
//   u8 N | u16 N | u32 N                             little-endian numbers of a data section
//   text "..."                                      bytes of a data section (\\ and \" escaped)
//   file relative/path                              the bytes of a file (relative to the layout)
//   codetable hanzi|cjk|fullwidth|general            a code table from the system's converter (codetables.h)
//   tradtable VARIANTS                              a Big5 unit's simplified-to-traditional table from
//                                                   Unihan's variants (unitables.h)
//   rules relative/path [txtfe]                     a rule text compiled into a rule section (rules.h;
//                                                   txtfe: the paper-text front end's)
//   enlexicon DICTIONARY POSLEX                     the English lexicon's main section (enlex.h)
//   enexceptions ADDITIONS POSLEX                   the English lexicon's exception section (enlex.h)
//   cnlexicon WORDS READINGS WORD_READINGS          the Mandarin lexicon (cnlex.h)
//   txtenlexicon DICTIONARY POSLEX MAP              the paper-text front end's English lexicon (txtlex.h)
//   txtenextra ADDITIONS POSLEX                     its extra words (txtlex.h)
//   modeltree MODEL TREE                            tree TREE (0-26) of a letter-to-sound model file
//                                                   (tools/ltstree) as a section
//   end                                             closes the section
// A section holding sections is a nested container; one holding data is data; not both.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace feres {

struct section {
  std::uint8_t id[16];
  std::vector<std::uint8_t> data;   // a data section
  std::vector<section> children;    // a nested container (when not empty)
  bool container = false;
};

// The 16 bytes of an id in its printed form "{8-4-4-4-12}"; false when it is not one.
bool id_bytes(std::string_view printed, std::uint8_t out[16]);

// A container over the sections, in their order.
std::vector<std::uint8_t> container(const std::vector<section>& sections);

struct result {
  bool ok = false;
  std::string error;  // names the line or the missing input
  std::vector<std::uint8_t> bytes;
  std::vector<std::string> notes;  // conversions worth reporting (not errors)
};

// Builds the resource file from a layout text (files named relative to base; a name that is not
// there is looked for in each of the built folders, in order: inputs the build makes).
result build_text(std::string_view layout, const std::filesystem::path& base,
                  const std::vector<std::filesystem::path>& built = {});
// Builds the resource file from a layout file.
result build_file(const std::filesystem::path& layout, const std::vector<std::filesystem::path>& built = {});

}  // namespace feres
