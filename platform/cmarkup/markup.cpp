/*
 * Walks an XML document held in doc_ with two pointers into its tree: parent_ owns the current
 * level and current_ is the element reached in it. Loading resets both, since clearing the
 * document frees the nodes they point to.
 */
#include "platform/cmarkup/markup.h"

#include <tinyxml2.h>

#include "platform/win/file.h"

CMarkup::CMarkup() : doc_(std::make_unique<tinyxml2::XMLDocument>()) { parent_ = doc_.get(); }

CMarkup::~CMarkup() = default;

bool CMarkup::SetDoc(const std::string& text) {
  doc_->Clear();
  parent_ = doc_.get();
  current_ = nullptr;
  return doc_->Parse(text.data(), text.size()) == tinyxml2::XML_SUCCESS;
}

bool CMarkup::Load(const std::string& path) {
  std::string bytes;
  if (!win::ReadFileBytes(path, &bytes)) {
    SetDoc("");
    return false;
  }
  if (!SetDoc(bytes)) {
    SetDoc("");
    return false;
  }
  return true;
}

// A failed search leaves the cursor where it was. On a level with two b elements, the third
// FindElem("b") returns false and the second b stays current.
bool CMarkup::FindElem(const char* name) {
  if (parent_ == nullptr) return false;
  const tinyxml2::XMLElement* next =
      current_ == nullptr ? parent_->FirstChildElement(name) : current_->NextSiblingElement(name);
  if (next == nullptr) return false;
  current_ = next;
  return true;
}

bool CMarkup::IntoElem() {
  if (current_ == nullptr) return false;
  parent_ = current_;
  current_ = nullptr;
  return true;
}

bool CMarkup::OutOfElem() {
  if (parent_ == nullptr || parent_ == doc_.get()) return false;
  // The cursor returns to the element that was entered, so the next FindElem continues with its
  // following siblings.
  current_ = parent_->ToElement();
  parent_ = parent_->Parent();
  return true;
}

void CMarkup::ResetMainPos() { current_ = nullptr; }

std::string CMarkup::GetTagName() const { return current_ != nullptr ? current_->Name() : ""; }

std::string CMarkup::GetAttrib(const char* name) const {
  const char* value = current_ != nullptr ? current_->Attribute(name) : nullptr;
  return value != nullptr ? value : "";
}

std::string CMarkup::GetData() const {
  const char* text = current_ != nullptr ? current_->GetText() : nullptr;
  return text != nullptr ? text : "";
}
