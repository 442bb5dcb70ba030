#pragma once
// How many bytes a block-RNN weight blob spans by its own descriptor: the descriptor offset, the
// descriptor and every variable's rows x cols elements of its type, each 8-bit matrix followed by
// its row records (12 bytes per column). A blob whose widths the parser rounds up (to multiples
// of 32) needs more than that and is then refused by the parser, never read past. A caller that hands a blob on
// without its size (RNNDecodeModuleCreate) checks first that the resource holds that many bytes;
// the library then parses no more than that.
#include <cstddef>

namespace outside {

// The extent of the blob, reading no more than size bytes of it: 0 when size cannot hold the tag
// and the descriptor, when the blob carries no tag or a variable's size is negative or unknown.
std::size_t blob_extent(const unsigned char* blob, std::size_t size);

// The bytes the extent needs to be read: the descriptor offset's and the descriptor's (0 when
// the first two bytes are not there, i.e. size < 2).
std::size_t blob_head_bytes(const unsigned char* blob, std::size_t size);

}  // namespace outside
