// The application icon (icon 128): the emblem's medallion and Z monogram,
// simplified at small sizes so it stays crisp.
#pragma once

#include <QImage>

namespace zorv::art {

QImage drawAppIcon(int size);

}  // namespace zorv::art
