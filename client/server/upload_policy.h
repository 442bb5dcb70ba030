#pragma once
// The object store's upload policy, as the configuration address hands it out, and the rules
// every upload of the client follows before a file leaves the machine: the policy is complete,
// and its host is an https host of the configured object-store domain.
#include "platform/mfc/cstring.h"

struct UploadPolicy {
  CString accessid;
  CString host;
  CString policy;
  CString signature;
  CString callback;
  CString dir;
  CString expire;  // read, not used
};

class ProgramConfigRecord;

class CUploadPolicy {
 public:
  // The policy of a configuration reply. False, with an ERROR line, when the reply is not a JSON
  // object ("Upload Config Json NULL") or lacks accessid, host, policy, signature or dir.
  static bool Parse(const CString& reply, UploadPolicy& out);
  // Whether files may be posted to the host: an https address whose host is the object-store
  // domain (ServiceHosts::objectStoreDomain of the configuration given, the built-in one without
  // one; compared in lower case) or one of its subdomains; or, while the service address itself
  // (the run's signed requests' base of the configuration given, CSrvInterface::RequestBase) is on
  // this machine (a local service), an http or https address on this machine. Logs an ERROR line
  // naming a refused host.
  static bool IsTrustedHost(const CString& host, const ProgramConfigRecord* config);
  // The reply as the log shows it: the policy and signature values left out.
  static CString LogText(const CString& reply);
  // The object name of a file: lower case of (its content's MD5 in hexadecimal + its extension,
  // dot included); the extension alone when the file cannot be read.
  static CString ObjectName(const CString& localPath);
};
