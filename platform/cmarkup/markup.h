#pragma once
// CMarkup: a read-only cursor over an XML document. The cursor stands on one element of the
// current level; FindElem moves it to the next element of the level (optionally of a name),
// IntoElem makes the element's children the current level, OutOfElem goes back up. Texts are
// the document's bytes (UTF-8). A document that does not load reads as empty: every search
// then finds nothing.
#include <memory>
#include <string>

#include "platform/base/export.h"

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
class XMLNode;
}  // namespace tinyxml2

class VEK_EXPORT CMarkup {
 public:
  CMarkup();
  ~CMarkup();
  CMarkup(const CMarkup&) = delete;
  CMarkup& operator=(const CMarkup&) = delete;

  // Loads the file ('\' or '/' separators); false when it cannot be read or parsed.
  bool Load(const std::string& path);
  bool SetDoc(const std::string& text);
  // Next element of the current level after the cursor; with a name, the next of that name.
  bool FindElem(const char* name = nullptr);
  // The cursor's children become the current level (the cursor before the first child).
  bool IntoElem();
  bool OutOfElem();
  // Back to before the first element of the current level.
  void ResetMainPos();
  std::string GetTagName() const;
  std::string GetAttrib(const char* name) const;
  // The text of the cursor's element.
  std::string GetData() const;

 private:
  std::unique_ptr<tinyxml2::XMLDocument> doc_;
  const tinyxml2::XMLNode* parent_ = nullptr;      // the current level's owner
  const tinyxml2::XMLElement* current_ = nullptr;  // the cursor (null: before the first)
};
