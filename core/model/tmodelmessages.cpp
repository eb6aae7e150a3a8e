// Parsing with the engine's limits. The partial parse plus our own initialisation check keeps
// the protobuf library from writing its own error lines.
#include "core/model/tmodelmessages.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/message_lite.h>

#include "core/foundation/tlog.h"
#include "core/foundation/tstring.h"

namespace LF50 {

// Parses a whole buffer into a protobuf message and treats any partial result as a failure. The
// logging form calls the silent one and prints the reason it gets back. The silent form checks
// size, then encoding, then required fields, stopping at the first failure.
bool ParseModelMessage(google::protobuf::MessageLite& message, const void* data, size_t size)
{
    TString reason;
    if (ParseModelMessage(message, data, size, reason))
        return true;
    LogLine("[ParseModelMessage] " + reason);
    return false;
}

bool ParseModelMessage(google::protobuf::MessageLite& message, const void* data, size_t size, TString& reason)
{
    message.Clear();
    // Has to come before the cast to int below: 64 MiB fits an int, a larger size_t might not.
    if (size > static_cast<size_t>(kModelMessageMaxBytes)) {
        reason = TString::Printf("%s of %zu bytes is over the limit of %d bytes.", message.GetTypeName().c_str(), size,
                                 kModelMessageMaxBytes);
        return false;
    }
    google::protobuf::io::CodedInputStream stream(static_cast<const uint8_t*>(data), static_cast<int>(size));
    stream.SetTotalBytesLimit(kModelMessageMaxBytes);
    stream.SetRecursionLimit(kModelMessageMaxDepth);
    // The parse can also return true on stopping at a stray end-group tag; ConsumedEntireMessage
    // tells that apart from reaching the real end.
    if (!message.ParsePartialFromCodedStream(&stream) || !stream.ConsumedEntireMessage()) {
        reason = TString::Printf("%s: not a well-formed message (%zu bytes).", message.GetTypeName().c_str(), size);
        message.Clear();
        return false;
    }
    if (!message.IsInitialized()) {
        // The partial parse accepts missing required fields, so they are caught here. The text is
        // built before Clear, while the message still shows which ones are absent.
        reason = TString::Printf("%s: required fields missing: %s.", message.GetTypeName().c_str(),
                                 message.InitializationErrorString().c_str());
        message.Clear();
        return false;
    }
    return true;
}

} // namespace LF50
