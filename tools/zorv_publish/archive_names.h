// Names for new archives on a site: plain, and never one that is already published.
#pragma once

#include <string>

#include "site_layout.h"

// `stem` + ".7z" when no such archive is on the site, else `stem` + "_2.7z", "_3.7z", ...;
// characters an archive name may not hold become '_'.
std::string FreeArchiveName(const SiteLayout& site, const std::string& stem);
