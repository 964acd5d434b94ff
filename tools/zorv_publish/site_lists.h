// The three lists of a site as records, read with the launcher's own quoted-field rule and
// written back in exactly the form the launcher reads.
#pragma once

#include <string>
#include <vector>

#include "site_layout.h"

struct ServerRecord {  // UTF-8
    std::string name, itemChecksum, argument, archive;
};

struct FileCheckRecord {  // bytes
    std::string path, checksum, archive;
};

struct SiteLists {
    std::vector<ServerRecord> servers;
    std::vector<FileCheckRecord> fileChecks;
    std::vector<std::string> versions;  // archive names, version 0 first
};

// The site's lists, for a command that adds to them. A missing list reads as empty; a list that
// the launcher would not read cleanly (a record whose fields do not line up, too many records,
// text the launcher stops reading early) throws PublishError: such a site is repaired by hand
// first, with verify's help.
SiteLists ReadSiteLists(const SiteLayout& site);

// The list texts. Each throws PublishError when a field cannot be written so that the launcher
// reads it back unchanged (a double quote, a NUL, a line break, text that is not UTF-8 in the
// server list) or when there are more records than the launcher reads.
std::string FormatServerList(const std::vector<ServerRecord>& servers);
std::string FormatFileCheckList(const std::vector<FileCheckRecord>& checks);
std::string FormatVersionList(const std::vector<std::string>& versions);

// Why `name` cannot name an archive under Launcher/dat/ (it must be one plain file name that a
// URL carries unchanged and that the launcher saves under that name: PlainFileName), or empty
// when it can.
std::string ArchiveNameProblem(const std::string& name);

// True for eight upper-case hexadecimal digits, the only checksum text the launcher matches.
bool IsChecksumText(const std::string& text);
