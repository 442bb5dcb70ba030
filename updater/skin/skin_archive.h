#pragma once
// The updater's skin (WndUpdateFrame.xml and the pictures of "Update"), zipped by the build and
// carried inside the program.
#include <cstddef>

namespace vekupdate {

// The archive's bytes and size.
const unsigned char* UpdaterSkinArchive(std::size_t* size);

}  // namespace vekupdate
