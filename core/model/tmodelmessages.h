// Parsing of model-file messages from a whole in-memory buffer, with our own limits: at most
// 64 MiB and 64 levels of nesting, whatever the protobuf library's defaults are. A parse that
// is malformed, cut short or lacks a required field anywhere fails as a whole.
#pragma once

#include <cstddef>

#include "core/foundation/tstring.h"

namespace google::protobuf {
class MessageLite;
} // namespace google::protobuf

namespace LF50 {

inline constexpr int kModelMessageMaxBytes = 64 * 1024 * 1024;
inline constexpr int kModelMessageMaxDepth = 64;

// Clears the message and fills it from the buffer; false (logged) on failure, leaving the
// message cleared.
bool ParseModelMessage(google::protobuf::MessageLite& message, const void* data, size_t size);
// The same, silent: on failure the reason goes to reason for the caller's own log line.
bool ParseModelMessage(google::protobuf::MessageLite& message, const void* data, size_t size, TString& reason);

} // namespace LF50
