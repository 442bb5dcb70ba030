#include "engine/data/datatrees/si_xml_parser.h"

#include <cstring>
#include <iostream>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/Wrapper4InputSource.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "engine/data/datatrees/xml_platform.h"
#include "engine/framework/text.h"
#include "platform/win/file.h"

namespace x = XERCES_CPP_NAMESPACE;

namespace {

// Entity expansions one parse may make (internal entities only; external ones are never read).
constexpr XMLSize_t k_entity_expansions = 10000;

void print_exception(const XMLCh* message) {
  const std::string text = message ? scom::w2a(message) : std::string();
  std::cout << "Exception message is: \n" << text << "\n" << std::flush;
}

// Remembers the first fatal error of a parse (a text that is not well-formed); other errors,
// such as those of validation against a grammar the text does not bring, do not stop it.
class fatal_errors : public x::DOMErrorHandler {
 public:
  bool handleError(const x::DOMError& e) override {
    if (e.getSeverity() != x::DOMError::DOM_SEVERITY_FATAL_ERROR) return true;
    if (!failed) message = e.getMessage() ? e.getMessage() : u"";
    failed = true;
    return false;
  }
  void restart() {
    failed = false;
    message.clear();
  }
  bool failed = false;
  std::u16string message;
};

fatal_errors* errors_of(x::DOMErrorHandler* handler) { return static_cast<fatal_errors*>(handler); }

// The document of a finished parse, or null after a fatal error (its message printed).
x::DOMDocument* checked(x::DOMDocument* doc, x::DOMErrorHandler* handler) {
  fatal_errors* errors = errors_of(handler);
  if (!errors->failed) return doc;
  print_exception(errors->message.c_str());
  return nullptr;
}

// Runs a parse; an exception of the library (or any other) is printed and gives no document.
template <class Parse>
x::DOMDocument* guarded(Parse parse) {
  try {
    return parse();
  } catch (const x::XMLException& e) {
    print_exception(e.getMessage());
  } catch (const x::DOMException& e) {
    print_exception(e.getMessage());
  } catch (...) {
    std::cout << "Unexpected Exception \n" << std::flush;
  }
  return nullptr;
}

}  // namespace

si_xml_parser::si_xml_parser() { init(); }

si_xml_parser::~si_xml_parser() {
  close();
  delete security_;
  delete errors_of(errors_);
}

int si_xml_parser::init() {
  if (impl_) return 0;
  if (!datatrees::xml_start()) return -1;
  impl_ = x::DOMImplementationRegistry::getDOMImplementation(u"LS");
  if (!impl_) {
    std::cerr << "Error during Xerces-c Initialization.\n  Exception message:no LS implementation\n";
    return -1;
  }
  return 0;
}

int si_xml_parser::close_parser() {
  close();
  return 0;
}

void si_xml_parser::release_text(char* text) {
  if (text) x::XMLString::release(&text);
}

char* si_xml_parser::to_text(const char16_t* text) {
  if (!text) return nullptr;
  const std::string narrow = scom::w2a(text);
  auto* copy = static_cast<char*>(x::XMLPlatformUtils::fgMemoryManager->allocate(narrow.size() + 1));
  std::memcpy(copy, narrow.c_str(), narrow.size() + 1);
  return copy;
}

x::DOMDocument* si_xml_parser::parse_buffer(const char* bytes, std::size_t length) {
  if (!bytes || (init() != 0)) return nullptr;
  close();
  return guarded([&]() -> x::DOMDocument* {
    builder_ = impl_->createLSParser(x::DOMImplementationLS::MODE_SYNCHRONOUS, nullptr);
    x::DOMConfiguration* config = builder_->getDomConfig();
    for (const XMLCh* feature :
         {x::XMLUni::fgDOMValidate, x::XMLUni::fgDOMNamespaces, x::XMLUni::fgDOMDatatypeNormalization})
      if (config->canSetParameter(feature, true)) config->setParameter(feature, true);
    // Texts come from papers and results: nothing outside them is ever read. A text that names
    // an external DTD or entity cannot have it opened and is refused as not well-formed.
    if (!security_) {
      security_ = new x::SecurityManager;
      security_->setEntityExpansionLimit(k_entity_expansions);
    }
    if (!errors_) errors_ = new fatal_errors;
    errors_of(errors_)->restart();
    config->setParameter(x::XMLUni::fgDOMErrorHandler, errors_);
    config->setParameter(x::XMLUni::fgXercesLoadExternalDTD, false);
    config->setParameter(x::XMLUni::fgXercesDisableDefaultEntityResolution, true);
    config->setParameter(x::XMLUni::fgXercesSecurityManager, security_);
    source_ = new x::MemBufInputSource(reinterpret_cast<const XMLByte*>(bytes), length, "basic", false);
    input_ = new x::Wrapper4InputSource(source_, false);
    return checked(builder_->parse(input_), errors_);
  });
}

x::DOMDocument* si_xml_parser::parse_uri(const char* system_id) {
  if (!builder_ || !system_id) return nullptr;
  return guarded([&]() -> x::DOMDocument* {
    // A file path is found as the platform finds files; a URL is taken as it is.
    const std::string id = std::strstr(system_id, "://") ? std::string(system_id) : win::ResolvePath(system_id);
    const std::u16string wide = scom::a2w_str(id);
    if (wide.empty()) return nullptr;
    errors_of(errors_)->restart();
    return checked(builder_->parseURI(wide.c_str()), errors_);
  });
}

void si_xml_parser::close() {
  delete input_;
  input_ = nullptr;
  delete source_;
  source_ = nullptr;
  if (builder_) builder_->release();
  builder_ = nullptr;
}
