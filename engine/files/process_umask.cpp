#include "files/process_umask.h"

#include <fstream>
#include <string>

mode_t ProcessUmask() {
    // umask() can only be read by setting it, which would race with every thread creating a
    // file: the kernel shows it in the status file instead.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) != 0) continue;
        try {
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8)) & 0777;
        } catch (const std::exception&) {
            break;
        }
    }
    return 022;
}
