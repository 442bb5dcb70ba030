#pragma once
// Parameter items of the signed service request: name, 0x01, value and optionally 0x01 and the
// type (16 text, 8 number, 32 JSON array text, 64 JSON object text).
#include <vector>

#include "platform/mfc/cstring.h"

enum RequestParamKind { kParamJson = 64 };

void AddRequestParam(std::vector<CString>& params, const CString& name, const CString& value);
void AddRequestParam(std::vector<CString>& params, const CString& name, const char* value);
void AddRequestParam(std::vector<CString>& params, const CString& name, int value);
// A number with its fraction ("%.4lf"); the request keeps the fraction.
void AddRequestParam(std::vector<CString>& params, const CString& name, double value);
// A JSON object text (kind kParamJson).
void AddRequestParam(std::vector<CString>& params, const CString& name, const CString& json, RequestParamKind kind);
