#pragma once
// Cached lookups of the services every engine library uses, starting at this library's module
// object. Each returns the address of its process-wide holder; the holder is filled from the
// ring whenever it is empty (a failed lookup is tried again on the next call, and a holder
// cleared by a leaving module is filled again the same way).

namespace pexa {
void** get_res_pack_mngr();  // "SRes_Pack_Mngr"
void** get_cfg_holder();     // "cfg_holder"
void** get_srconf();         // "srconf"
void** get_cfg_mngr();       // "orvo_cfg_mngr"
}  // namespace pexa
