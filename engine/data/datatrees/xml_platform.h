#pragma once
// Process-wide state of the XML library as the data managers use it: one start-up per process,
// the DOM implementation, the shared writer and the lock that serialises start-up, document
// creation and writing; and the conversions of value texts (engine code page -> UTF-16) and of
// result texts (UTF-16 -> UTF-8) over iconv.
//
// The library is started on first use and stays up while any document made here is alive; the
// process-wide state stops it again when the library holding it is unloaded (or the process
// ends) with no document left. Other users of the library keep it up through their own start-up
// (its start-ups are counted).
#include <cstddef>
#include <string>

#include <xercesc/util/XercesDefs.hpp>

#include "platform/base/mutex.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMDocument;
class DOMImplementation;
class DOMNode;
XERCES_CPP_NAMESPACE_END

namespace datatrees {

// Starts the library (once per process, locale "en_US"); false when it could not start (the
// reason went to the standard error stream).
bool xml_start();
vek::Mutex& xml_lock();

// A new document whose document element is named name, counted as alive; null when the library
// is not up or refuses the name ("An error occurred creating the document" on the standard
// error stream). Takes the lock.
XERCES_CPP_NAMESPACE::DOMDocument* new_document(const char16_t* name);
// Releases a document made by new_document (errors go to the standard error stream).
void release_document(XERCES_CPP_NAMESPACE::DOMDocument* doc);
// Documents made by new_document and not yet released.
int live_documents();

// Writes node with the shared writer ("format-pretty-print" on) to UTF-16 text; false when the
// library is not up or the writer fails. Takes the lock.
bool write_text(XERCES_CPP_NAMESPACE::DOMNode* node, std::u16string* out);

// Narrow text in the engine code page to UTF-16, and UTF-16 to UTF-8. A failure prints its
// reason to the standard output stream and gives false (out empty).
bool narrow_to_wide(const char* text, std::size_t length, std::u16string* out);
bool wide_to_utf8(const std::u16string& text, std::string* out);

}  // namespace datatrees
