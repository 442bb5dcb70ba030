#pragma once
// Start-up and shut-down of the engine inside the calling process (pxeInitialize and
// pxeUninitialize) and the controller shut-down step that both use.
#include <cstdint>
#include <string>

namespace pxe {

std::int32_t initialize(void* reserved);
std::int32_t uninitialize();

// Releases the controller, the configuration holder, the decoder's user-model helper, the paper
// module manager and the resource manager; nothing when the controller is not up. 0 or the
// resource manager's close code.
std::int32_t controller_shutdown();

// The engine home for the library file at path: the parent of the library's folder, ending in a
// separator; "../" when the folder is unknown.
std::string home_of_library(const std::string& library_folder);

}  // namespace pxe
