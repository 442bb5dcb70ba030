/*
 * Holds the state behind the XML reader interface: six raw pointers to objects of the XML library,
 * each null in a new reader. The class keeps pointers alone, so forward declarations are enough
 * here, and code that uses the objects needs the library's own headers.
 */
#pragma once
// The XML reader published as "si_xml_parser" (one new object per acquisition).
#include <xercesc/util/XercesDefs.hpp>

#include "engine/data/datatrees/si_xml_parser_i.h"

// Declared outside the library's namespace, these names would be different, unrelated types.
XERCES_CPP_NAMESPACE_BEGIN
class DOMImplementationLS;
class DOMLSInput;
class DOMLSParser;
class MemBufInputSource;
class SecurityManager;
class DOMErrorHandler;
XERCES_CPP_NAMESPACE_END

class si_xml_parser : public si_xml_parser_i {
 public:
  si_xml_parser();
  ~si_xml_parser() override;

  int init() override;
  int close_parser() override;
  void release_text(char* text) override;
  char* to_text(const char16_t* text) override;
  XERCES_CPP_NAMESPACE::DOMDocument* parse_buffer(const char* bytes, std::size_t length) override;
  XERCES_CPP_NAMESPACE::DOMDocument* parse_uri(const char* system_id) override;
  void close() override;

 private:
  XERCES_CPP_NAMESPACE::DOMImplementationLS* impl_ = nullptr;
  XERCES_CPP_NAMESPACE::DOMLSParser* builder_ = nullptr;
  XERCES_CPP_NAMESPACE::MemBufInputSource* source_ = nullptr;
  XERCES_CPP_NAMESPACE::DOMLSInput* input_ = nullptr;
  XERCES_CPP_NAMESPACE::SecurityManager* security_ = nullptr;
  XERCES_CPP_NAMESPACE::DOMErrorHandler* errors_ = nullptr;
};
