// The switches the web engine (Chromium) starts with: set in QTWEBENGINE_CHROMIUM_FLAGS before
// the first web view exists. A switch the user already set in the variable is left to the user.
#pragma once

#include <QByteArray>

// The launcher's switches followed by `userFlags`. Quiet (not verbose): Chromium logs nothing
// below fatal on stderr.
QByteArray WebEngineFlags(const QByteArray& userFlags, bool verbose);

// Sets QTWEBENGINE_CHROMIUM_FLAGS from its current value.
void ApplyWebEngineFlags(bool verbose);

// The web views draw with Qt Quick's software renderer and the windows use no OpenGL at all:
// the pages are small and still, and leaving OpenGL out spares the GL driver's memory (a
// software GL such as llvmpipe costs tens of MiB) and time at start. A variable the user set
// (QT_QUICK_BACKEND, QT_XCB_GL_INTEGRATION) is left as it is. Call before the application
// object exists.
void ApplySoftwareRendering();
