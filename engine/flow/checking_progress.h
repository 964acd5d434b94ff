// What a check of the game files shows while it reads them: the bytes read of the total and the
// time left, on the status line and the progress bar.
#pragma once

#include <cstdint>
#include <string>

#include "delivery/local_hashes.h"
#include "flow/update_ui.h"

// "Đang kiểm tra tập tin game... 1.2 GB / 6.0 GB (20%), còn khoảng 42 giây"; no time left before
// the speed is known.
std::string CheckingLine(std::uint64_t done, std::uint64_t total, double bytesPerSecond);

// Whether `text` is such a line (a console rewrites it in place, as a download's).
bool IsCheckingLine(const std::string& text);

// Progress for PlanDelivery that shows the line and the bar on `ui`, as a run's progress does.
HashProgress CheckingProgress(UpdateUi& ui);
