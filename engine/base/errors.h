// The failures the engine reports as exceptions, shared by every folder above this one.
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

// An archive that cannot be read or installed; the text is the reason.
class ExtractError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The stop flag was raised before the first move: nothing was installed.
class ExtractStopped : public ExtractError {
public:
    ExtractStopped() : ExtractError("stopped") {}
};
