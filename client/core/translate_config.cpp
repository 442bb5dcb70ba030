// TranslateConfig: the translation file that the common package's pages read.
#include "client/core/translate_config.h"
#include "platform/win/file.h"

void TranslateConfig::WriteTranslateConfig(const CString& dataFolder, bool on) {
  CString path;
  path.Format("%s\\common\\config", dataFolder.GetString());
  std::string native = win::ResolvePath(path.GetString());
  std::string folder = native.substr(0, native.find_last_of('/'));
  if (!win::IsDirectory(folder)) return;
  std::string line = std::string("trans = {\"translate\":\"") + (on ? "1" : "0") + "\"}";
  win::WriteFileBytes(native, line);
}
