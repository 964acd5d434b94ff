// Holding the game folder for the launcher's whole run, so that no second launcher or update
// tool works on the same files at the same time.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

// Takes the folder's run lock; null when another program holds it (`why` then says so). The
// folder is held until the answer is released. A lock that cannot be taken for another reason
// (a read-only folder) is logged and the run goes on.
std::shared_ptr<void> HoldGameFolder(const std::filesystem::path& gameDir, std::string& why);
