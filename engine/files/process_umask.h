// The process's file-creation mask, read without changing it.
#pragma once

#include <sys/types.h>

// The umask in force (read from /proc/self/status; 022 where that cannot be read). Bits it
// holds are taken off every mode the installer gives, as any file the process creates would be.
mode_t ProcessUmask();
