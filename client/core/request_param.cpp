#include "client/core/request_param.h"

void AddRequestParam(std::vector<CString>& params, const CString& name, const CString& value) {
  params.push_back(name + "\x01" + value);
}

void AddRequestParam(std::vector<CString>& params, const CString& name, const char* value) {
  AddRequestParam(params, name, CString(value ? value : ""));
}

void AddRequestParam(std::vector<CString>& params, const CString& name, int value) {
  CString item;
  item.Format("%s\x01%d\x01%d", name, value, 8);
  params.push_back(item);
}

void AddRequestParam(std::vector<CString>& params, const CString& name, double value) {
  CString item;
  item.Format("%s\x01%.4lf\x01%d", name, value, 8);
  params.push_back(item);
}

void AddRequestParam(std::vector<CString>& params, const CString& name, const CString& json, RequestParamKind kind) {
  CString item;
  item.Format("%s\x01%s\x01%d", name, json, static_cast<int>(kind));
  params.push_back(item);
}
