// One list from the update server over HTTP.
#pragma once

#include <string>

// GET of `url` that bypasses every cache; the body whatever the HTTP status. Throws NetworkError
// with curl's message when the URL cannot be opened or read.
std::string FetchList(const std::string& url, const std::string& userAgent);
