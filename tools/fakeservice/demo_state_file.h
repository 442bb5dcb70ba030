#pragma once
// The demo school's kept progress: one file of JSON per student in a folder of its own (the
// demo's "state" folder), so that what a student did is there at the next start.
//
// A file is written whole or not at all: the text goes into a temporary file beside it, is
// flushed to the disk (fsync), and takes the file's name by a rename (the folder flushed too), so
// a program killed mid-write leaves the last complete file. A file that is not such a state (not
// JSON, not an object, another "version") is not read: the student starts afresh, the file is
// moved aside as "<name>.bad" (nothing is lost) and the reason given in the message.
#include <string>

#include "tools/fakeservice/demo_school_json.h"

namespace fake {

class DemoStateFile {
 public:
  // The form of the files this school writes ("version").
  static constexpr int kVersion = 1;

  explicit DemoStateFile(std::string folder);

  // A student's file name ("student-<phone>.json"); "" for a phone that is not letters, digits,
  // '-' or '_' (it never names a path).
  static std::string NameOf(const std::string& phone);
  std::string PathOf(const std::string& name) const { return folder_ + "/" + name; }

  // The student's kept state (a JSON object with "version" kVersion); null when there is none
  // (no file: *message empty) or the file is not a state (*message says why and where it went).
  demo_school::Json Read(const std::string& name, std::string* message) const;
  // Writes the state as the student's file (the folder made when missing); false with a message.
  bool Write(const std::string& name, const std::string& text, std::string* error) const;
  // The school's own file (what the school keeps beside its students: kStartName).
  static constexpr const char* kStartName = "start.json";
  // Removes the students' files of the folder ("student-*.json") and the school's own, for a
  // fresh start (other files stay); false with a message when one cannot be removed.
  bool RemoveAll(std::string* error) const;

 private:
  std::string folder_;
};

}  // namespace fake
