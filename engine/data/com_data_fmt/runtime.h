#pragma once
// The protobuf runtime behind the engine's message classes.
//
// Writing messages: use SerializePartialToArray / SerializePartialToString (with ByteSizeLong
// for the size). The engine writes every element as it is and leaves the check of required
// fields to the reader (a parse refuses a message that misses one); this runtime's
// SerializeToArray / SerializeToString instead stop with a fatal error (an exception or the end
// of the process) on such a message.

namespace data_format {

// Checks that the protobuf runtime loaded in this process can run the message classes this
// library was generated with; an incompatible runtime stops the process with the runtime's own
// fatal error. The runtime is process-wide and shared with other users, so it is never shut
// down from the engine: at most the process's host does that, once, at exit.
__attribute__((visibility("default"))) void verify_runtime();

}  // namespace data_format
