// What a failed run tells the player: a sentence in the player's words on the status line, and
// the technical text behind it for the tooltip and the run log.
#pragma once

#include <exception>
#include <string>

struct FailureText {
    std::string sentence;
    std::string detail;
};

// A download that failed with `detail` (curl's text, or the HTTP status): the server could not
// be reached, answered with an error, or the connection was lost once bytes had come
// (`bytesCame`).
FailureText NetworkFailure(const std::string& detail, bool bytesCame);
// A local file that could not be written or installed: the disk is full, a file is held by
// another program, or `sentence` (the step's own words) with the detail behind it.
FailureText FileFailure(const std::string& detail, const char* sentence);
