// One HTTP request or response of the program's small HTTP/1.1 client (HttpConnection.h): the
// status line, the headers and the body as text, plus the counters the client keeps while it
// reads a response piece by piece.
#pragma once

#include <cstdint>
#include <map>

#include "core/StringW.h"
#include "core/Time.h"

class HttpMessage {
public:
    HttpMessage() = default;

    // Adding a name that is already present keeps the old value.
    void AddHeader(const StringW& name, const StringW& value);
    // The value, or a shared empty text when the header is absent. Names match exactly, case included.
    const StringW& GetHeader(const StringW& name) const;

    // Sorted by name in the order of code units; that is also the order they go out in.
    std::map<StringW, StringW> headers;
    StringW firstLine;  // the status line of a response as received; unused in a request
    StringW body;       // received bytes widened with the ANSI code page
    int32_t contentLength = -1;
    int32_t received = 0;  // body bytes counted so far
    bool chunked = false;
    bool expectChunkSize = false;  // the next line of a chunked body is a size line
    int32_t chunkRemaining = 0;    // size of the chunk whose data is due next
};

// The value of a Last-Modified header ("Wed, 21 Oct 2015 07:28:00 GMT"), taken as UTC whatever zone
// it names. Time 0 when the text does not have that form or names no valid date.
Time ParseHttpDate(const StringW& text);
