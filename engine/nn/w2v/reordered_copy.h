#pragma once
// The reordered copy of a model's staged weights: the staged copy (staged_weights.h) with every
// float product the network runs through oneDNN held in the layout the library asked for it on
// this processor, so that a start reads it instead of reordering every product again. It lies
// beside the staged copy ("<copy>.reordered"), is written once by the first start that reorders
// (through a temporary file renamed into place) and is derived data like the copy: it can be
// deleted at any time. It is a safetensors file of the staged form's rules: every tensor of the
// staged copy the network still reads in its plain form, and for each reordered product
// "<weight>.reordered" (U8, the library's bytes) and "<weight>.layout" (U8, the library's memory
// descriptor of them); its "__metadata__" names its layout ("vek.layout"), the source's SHA-256
// ("source.sha256"), what it was made for ("reordered.for": the processor, oneDNN's version and
// the instruction set oneDNN runs on) and its data's digest ("data.digest"), every byte of which is
// checked as it is read. A copy made for another processor or library, from other weights, of
// another layout or damaged is refused and made again, never used; a product whose kept layout is
// not the one the library asks for now refuses the whole copy too.
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "engine/nn/w2v/dnnl_api.h"

namespace xfmr {
class safetensors_file;
}

namespace w2v {

extern const char* const k_reordered_layout;  // "vek-w2v-reordered 1"
extern const char* const k_reordered_bytes;   // ".reordered": the name's suffix of a product's bytes
extern const char* const k_reordered_md;      // ".layout": of its memory descriptor

// The reordered copy's place beside the staged copy at staged_copy.
std::string reordered_copy_path(const std::string& staged_copy);

// What a copy is made for on this machine: the processor's name, oneDNN's version and the
// instruction set its kernels run on.
std::string reordered_copy_tag(const dnnl_api& api);

// A product as reordered: its weight tensor's name in the staged copy, its bytes and their layout.
struct reordered_product {
  std::string name;
  const void* bytes = nullptr;
  std::size_t size = 0;
  dnnl_memory_desc_t layout{};
};

// Writes the reordered copy to path from the staged copy (its tensors but those named in
// `dropped`, whose plain form the network no longer reads) and the products. False and *error when
// it cannot be written (nothing left at path then).
bool write_reordered_copy(const std::string& path, const xfmr::safetensors_file& staged,
                          const std::set<std::string>& dropped, const std::vector<reordered_product>& products,
                          const std::string& tag, std::string* error);

// Whether an opened copy, its data's digest as read `digest`, is a whole reordered copy of the
// source of this SHA-256 made for `tag`. False and *why otherwise.
bool reordered_copy_fits(const xfmr::safetensors_file& copy, const std::string& digest, const std::string& source_sha256,
                         const std::string& tag, std::string* why);

}  // namespace w2v
