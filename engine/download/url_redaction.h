// Addresses made fit for a log or a screen that players send to support: without the user name
// and password an address may carry ("https://user:secret@host/" becomes "https://host/").
#pragma once

#include <string>

// `text` with the credentials of every address in it removed: in each "scheme://authority", the
// part of the authority up to and including its last '@'. Everything else stays as it is.
std::string StripUrlCredentials(const std::string& text);
