#pragma once
// The XML reader of the data-manager module (interface "si_xml_parser"): parses XML text or a
// file into a document of the XML library. The documents belong to the reader's builder and live
// until close or the reader's end. External DTDs and external entities are never loaded: a text
// that needs one is refused.
#include <cstddef>

#include <xercesc/util/XercesDefs.hpp>

#include "engine/framework/if_base.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMDocument;
XERCES_CPP_NAMESPACE_END

class si_xml_parser_i : public sr::if_base {
 public:
  static const char* if_name() { return "si_xml_parser"; }
  ~si_xml_parser_i() override = default;                                                       // 0
  // Starts the XML library: 0, or -1 (the reason on the standard error stream).
  virtual int init() = 0;                                                                      // 1
  virtual int close_parser() = 0;                                                              // 2
  // Releases a text that to_text made.
  virtual void release_text(char* text) = 0;                                                   // 3
  // A new narrow copy (engine code page) of a text of the library; release it with release_text.
  virtual char* to_text(const char16_t* text) = 0;                                             // 4
  // Parses length bytes (not copied; they must stay until the parse returns): the document, or
  // null (the reason on the standard output stream). An earlier builder and its documents go.
  virtual XERCES_CPP_NAMESPACE::DOMDocument* parse_buffer(const char* bytes, std::size_t length) = 0;  // 5
  // Parses a file or URL with the builder of the last parse_buffer: the document, or null.
  virtual XERCES_CPP_NAMESPACE::DOMDocument* parse_uri(const char* system_id) = 0;            // 6
  // Releases the builder with its documents and the input source.
  virtual void close() = 0;                                                                    // 7
};
