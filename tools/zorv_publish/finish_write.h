// How every command that changes a site ends: one place, so that whatever must follow a write
// (the check of the whole site, and anything added later such as signing the lists) is done the
// same way for every command.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "invocation.h"
#include "site_layout.h"

// Options that every writing command takes besides its own.
const std::vector<std::string>& WritingOptions();

// Runs verify on the site after `written` (lists and archives, full paths) changed: the lists
// whole, every archive's presence, and the written archives in depth. Prints the problems and
// answers the command's exit code.
int FinishWrite(const SiteLayout& site, const std::vector<std::filesystem::path>& written,
                const Invocation& args);
