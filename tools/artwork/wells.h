// The recessed wells and seats of the skin: dark, quiet room exactly where the
// panel's web views, server group, progress bar and status line go, and the
// seats under the Play, Close and Minimise buttons.
#pragma once

#include <QPainter>

namespace zorv::art {

void paintWells(QPainter& p);
void paintButtonSeats(QPainter& p);

}  // namespace zorv::art
