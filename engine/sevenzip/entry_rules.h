// The name and permission rules this reader applies to entries, in one place, so that they can
// follow the shared rules of the other archive reader.
#pragma once

#include <sys/types.h>

#include <map>
#include <set>
#include <string>

namespace sevenzip {

// Normal form of a stored name ("/" between components, no "." parts); false with a reason for
// names that may not be extracted (empty, absolute, drive letter, "..", NUL, too long).
bool NormaliseName(const std::string& raw, std::string& normal, std::string& why);

// Refuses a name stored twice, and a name that is both a file and a folder in one archive.
class NameSet {
public:
    bool Add(const std::string& normal, bool directory, std::string& why);

private:
    std::map<std::string, bool, std::less<>> entries_;
    std::set<std::string, std::less<>> parents_;
};

// The permission bits a newly created file gets.
mode_t NewFileMode(bool hasUnixMode, mode_t archiveMode);

}  // namespace sevenzip
