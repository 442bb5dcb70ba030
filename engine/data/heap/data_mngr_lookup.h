#pragma once
// The data-manager module "data_mngr" as the other libraries reach it: its name, the cell of its
// interface foundry and the objects the foundry makes (interfaces of data_mngr_if.h).
namespace pexa {
inline constexpr const char* k_data_mngr_module = "data_mngr";
}  // namespace pexa

namespace scom {
// The interface foundry ("shmod_if_foundry") of the module "data_mngr", looked up in the module
// ring from this library's module object and kept in one process-wide cell (the ring empties the
// cell when the module leaves; an empty cell is looked up again on the next call). Returns the
// cell, which holds null when the lookup failed.
void** data_mngr_foundry();
// A new object of the named interface from the "data_mngr" foundry; null when the module, its
// foundry or the interface is missing.
void* data_mngr_create(const char* if_name);
// Hands an object made by data_mngr_create back to the foundry: 0, or -1 when there is no
// foundry or it refuses.
int data_mngr_release(const char* if_name, void* object);
}  // namespace scom
