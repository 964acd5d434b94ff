// The running program's own file. Windows keeps the file of a running program from being
// replaced or removed (it can only be renamed); Linux replaces or removes it as any other file.
#pragma once

#include <filesystem>

// Whether the system refuses to replace or remove the file of a running program.
#ifdef _WIN32
inline constexpr bool kRunningProgramPinned = true;
#else
inline constexpr bool kRunningProgramPinned = false;
#endif

// The path of the running program's file (GetModuleFileNameW on Windows, /proc/self/exe on
// Linux); empty when the system does not say.
std::filesystem::path RunningProgramFile();
