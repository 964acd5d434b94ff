// The switches the web engine (Chromium) starts with: set in QTWEBENGINE_CHROMIUM_FLAGS before
// the first web view exists. A switch the user already set in the variable is left to the user.
#pragma once

#include <QByteArray>

// The launcher's switches followed by `userFlags`. Quiet (not verbose): Chromium logs nothing
// below fatal on stderr.
QByteArray WebEngineFlags(const QByteArray& userFlags, bool verbose);

// Sets QTWEBENGINE_CHROMIUM_FLAGS from its current value.
void ApplyWebEngineFlags(bool verbose);
