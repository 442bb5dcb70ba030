#pragma once
// Resources of the module's package asked for by name.
namespace sres {
class SRes_Pack;
class dict_res_i;
}  // namespace sres

namespace textproc {

// The dictionary named name in package: a resource of a dictionary type (dictionaries, embedded,
// customer and replacement dictionaries: 4, 13, 14, 25) asked for its typed interface, else null.
sres::dict_res_i* find_dictionary(sres::SRes_Pack* package, const char* name);

}  // namespace textproc
