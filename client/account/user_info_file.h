#pragma once
// The stored user list: a copy of the User table ("userinfo") and of the Config table
// ("configinfo") in the data folder handed to each operation (the run's configuration's),
// rewritten after every successful login. A copy put back as "userinfo.require" or
// "configinfo.require" is imported, and deleted, when the login window opens, which brings its
// accounts and settings (the active account with them) back into the tables.
//
// File form: the base64 text (no line breaks) of one compact JSON array. "userinfo" holds one
// object per User row with the keys Account, Name, Cover, CoverID, Token, AutoLogin,
// CurResItemID, Password, SavePwd, Mail, School_year_id, Grade_id, Province_id, City_id,
// PrivacyVersion, UserType in that order (the ids and flags as numbers); Token and Password are
// written protected for the current user (platform/crypt's text form) and read back either
// protected or plain. "configinfo" holds one object of Section, Entry, Value, UpdateTime per
// Config row, without the four version entries of "System".
//
// The operations neither report nor log failures: a file that cannot be written leaves the
// previous copy; a damaged ".require" file is deleted and imports nothing; one that cannot be
// opened stays for the next time.
#include <vector>

#include "client/core/user_row.h"
#include "client/db/user_tables.h"
#include "platform/mfc/cstring.h"

class CUserInfoFile {
 public:
  // Imports and deletes "userinfo.require": every element saved as a User row, in order (a
  // later element of the same account updates the row; an existing row keeps its
  // PrivacyVersion).
  void ImportUserInfo(const CString& dataFolder);
  // Imports and deletes "configinfo.require": every element saved as a Config row (stamped with
  // the time of the import).
  void ImportConfigInfo(const CString& dataFolder);
  // Rewrites "userinfo" from the User table.
  void WriteUserInfo(const CString& dataFolder);
  // Rewrites "configinfo" from the Config table.
  void WriteConfigInfo(const CString& dataFolder);

  // The file forms.
  static CString EncodeUsers(const std::vector<UserRow>& rows);
  static CString EncodeConfig(const std::vector<ConfigItem>& items);
  // False when the text is not base64 of a JSON text (white space around it is skipped). Keys
  // are found without regard to case; a missing key or a value of another type gives an empty
  // text or 0.
  static bool DecodeUsers(const CString& text, std::vector<UserRow>* rows);
  static bool DecodeConfig(const CString& text, std::vector<ConfigItem>* items);

  // The four files in the data folder handed.
  static CString UserInfoPath(const CString& dataFolder);
  static CString ConfigInfoPath(const CString& dataFolder);
  static CString UserInfoRequirePath(const CString& dataFolder);
  static CString ConfigInfoRequirePath(const CString& dataFolder);
};
