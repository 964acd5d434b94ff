// The failures the engine reports as exceptions.
#pragma once

#include <stdexcept>
#include <string>

// A URL that cannot be opened or read; the text is the HTTP library's own message.
class NetworkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A local file that cannot be created, written or read; the text names the file.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
