/*
 * Starts Xerces-C once, creates and releases DOM documents, writes nodes as text and converts text
 * encodings with iconv. Start-up, document creation and writing reach the library through state()
 * while holding xml_lock(); the first such call runs the start-up, and if that fails, later calls
 * see a null implementation or writer and give null or false. A count of live documents decides
 * whether the library may be stopped when the process-wide state is destroyed. The two text
 * conversions share one helper and use neither the lock nor the XML library.
 */
#include "engine/data/datatrees/xml_platform.h"

#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <vector>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "engine/framework/text.h"

namespace datatrees {

namespace x = XERCES_CPP_NAMESPACE;

namespace {

// Raised by new_document and lowered by release_document. It is atomic because live_documents and
// the destructor of xml_state read it without the lock.
std::atomic<int> g_live_documents{0};

// The library's start-up, its DOM implementation and the shared writer. Stopped when the holding
// library goes (or at exit), unless documents are still alive.
struct xml_state {
  bool started = false;
  x::DOMImplementation* impl = nullptr;
  x::DOMLSSerializer* writer = nullptr;

  // Runs once, for the function-local static in state(), so a failed start is not tried again.
  // When Initialize throws, started stays false and the destructor makes no unmatched Terminate
  // call.
  xml_state() {
    try {
      x::XMLPlatformUtils::Initialize("en_US");
      started = true;
    } catch (const x::XMLException& e) {
      char* message = x::XMLString::transcode(e.getMessage());
      std::cerr << "Error during Xerces-c Initialization.\n"
                << "  Exception message:" << (message ? message : "") << '\n';
      x::XMLString::release(&message);
      return;
    }
    impl = x::DOMImplementationRegistry::getDOMImplementation(u"Core");
    if (impl) writer = impl->createLSSerializer();
    if (!impl || !writer) {
      std::cerr << "Error during Xerces-c Initialization.\n  Exception message:no DOM writer\n";
      // A missing writer counts as a failed start: with impl null, xml_start gives false and
      // new_document gives null. started stays true, so the destructor still terminates the
      // library.
      impl = nullptr;
    }
  }
  ~xml_state() {
    // Documents live in memory the library manages, so stopping it under a live one would leave
    // its holder with a dangling pointer.
    if (!started || g_live_documents.load() != 0) return;
    // The writer belongs to the library and has to go before Terminate.
    if (writer) writer->release();
    x::XMLPlatformUtils::Terminate();
  }
};

xml_state& state() REQUIRES(xml_lock()) {
  static xml_state s;
  return s;
}

const char* errno_name(int e) {
  switch (e) {
    case E2BIG: return "E2BiG";
    case EINVAL: return "EINVAL";
    case EILSEQ: return "EILSEQ";
    default: return "";
  }
}

// One iconv conversion of the whole input; the messages name the direction as the engine's
// conversions always have.
bool convert(const char* to, const char* from, const char* in, std::size_t in_bytes, std::size_t room,
             std::string* out, const char* open_failed, const char* failed) {
  out->clear();
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    std::cout << open_failed << std::flush;
    return false;
  }
  std::vector<char> buf(room);
  char* src = const_cast<char*>(in);
  std::size_t src_left = in_bytes;
  char* dst = buf.data();
  std::size_t dst_left = buf.size();
  // The second call, with null input, flushes any pending shift state behind the converted bytes.
  // A bad or cut-off sequence, or too little room, fails the whole conversion, so no partial text
  // reaches out.
  bool ok = iconv(cd, &src, &src_left, &dst, &dst_left) != static_cast<std::size_t>(-1) &&
            iconv(cd, nullptr, nullptr, &dst, &dst_left) != static_cast<std::size_t>(-1);
  // errno is read before iconv_close, which may overwrite it.
  if (!ok) std::cout << errno_name(errno) << failed << std::flush;
  iconv_close(cd);
  if (ok) out->assign(buf.data(), buf.size() - dst_left);
  return ok;
}

}  // namespace

bool xml_start() {
  vek::MutexLock g(xml_lock());
  return state().impl != nullptr;
}

vek::Mutex& xml_lock() {
  static vek::Mutex lock;
  return lock;
}

namespace {

// Runs a document's creation or release; an exception of the library goes to the standard error
// stream and is not passed on (false).
template <class Step>
bool reported(Step step) {
  try {
    step();
    return true;
  } catch (const x::OutOfMemoryException&) {
    std::cerr << "OutOfMemoryException\n";
  } catch (const x::DOMException& e) {
    std::cerr << "DOMException code is:  " << e.code << '\n';
  } catch (...) {
    std::cerr << "An error occurred creating the document\n";
  }
  return false;
}

}  // namespace

x::DOMDocument* new_document(const char16_t* name) {
  vek::MutexLock g(xml_lock());
  xml_state& s = state();
  if (!s.impl || !name) return nullptr;
  x::DOMDocument* doc = nullptr;
  // The result of reported can be ignored: when createDocument throws, doc is still null, and the
  // document is not counted.
  reported([&] { doc = s.impl->createDocument(nullptr, name, nullptr); });
  if (doc) ++g_live_documents;
  return doc;
}

void release_document(x::DOMDocument* doc) {
  if (!doc) return;
  reported([&] { doc->release(); });
  // The count drops even when release threw, so a failed release does not hold the library up.
  --g_live_documents;
}

int live_documents() { return g_live_documents.load(); }

bool write_text(x::DOMNode* node, std::u16string* out) {
  out->clear();
  if (!node) return false;
  vek::MutexLock g(xml_lock());
  xml_state& s = state();
  if (!s.writer) return false;
  try {
    x::DOMConfiguration* config = s.writer->getDomConfig();
    // Asked first because setParameter throws for a setting the writer does not support.
    if (config->canSetParameter(x::XMLUni::fgDOMWRTFormatPrettyPrint, true))
      config->setParameter(x::XMLUni::fgDOMWRTFormatPrettyPrint, true);
    // The returned buffer is owned by the caller and goes back through XMLString::release once
    // copied.
    XMLCh* text = s.writer->writeToString(node);
    if (!text) return false;
    out->assign(text);
    x::XMLString::release(&text);
    return true;
  } catch (...) {
    out->clear();
    return false;
  }
}

bool narrow_to_wide(const char* text, std::size_t length, std::u16string* out) {
  out->clear();
  // Null text is a failure, while an empty text converts to an empty result.
  if (!text || length == 0) return text != nullptr;
  std::string bytes;
  const std::string from = scom::engine_codepage();
  // Four bytes of room per input byte hold even a surrogate pair for each one; 3 input bytes get
  // 16. Naming the byte order in UTF-16LE keeps iconv from writing a byte order mark.
  if (!convert("UTF-16LE", from.c_str(), text, length, length * 4 + 4, &bytes,
               "gbk2wchar iconv_open GBK->WCHAR_T failed!", "gbk2wchar iconv GBK->WCHAR_T failed!\n"))
    return false;
  // The size is in bytes, so 6 converted bytes become 3 UTF-16 units.
  out->assign(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
  return true;
}

bool wide_to_utf8(const std::u16string& text, std::string* out) {
  out->clear();
  if (text.empty()) return true;
  // At most three bytes per UTF-16 unit.
  return convert("UTF-8", "UTF-16LE", reinterpret_cast<const char*>(text.data()), text.size() * 2,
                 text.size() * 3 + 2, out, "wchar2utf8 iconv_open WCHAR_T->UTF-8 failed!",
                 "wchar2utf8 iconv WCHAR_T->UTF-8 failed!\n");
}

}  // namespace datatrees
