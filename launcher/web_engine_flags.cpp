#include "web_engine_flags.h"

#include <QList>
#include <QtGlobal>

namespace {
// Both views in one renderer process: the launcher shows two small pages of one site.
constexpr const char* kMemoryFlags[] = {"--renderer-process-limit=1"};
// Chromium's own log lines (errors of the GPU process at exit and the like) stay off stderr.
constexpr const char* kQuietFlags[] = {"--log-level=3"};

// The switch's name, "--name" of "--name=value".
QByteArray SwitchName(const QByteArray& flag) {
    const qsizetype equals = flag.indexOf('=');
    return equals < 0 ? flag : flag.left(equals);
}
}  // namespace

QByteArray WebEngineFlags(const QByteArray& userFlags, bool verbose) {
    const QByteArray user = userFlags.simplified();
    QList<QByteArray> userNames;
    for (const QByteArray& flag : user.split(' ')) userNames << SwitchName(flag);
    QList<QByteArray> flags;
    const auto add = [&](const char* flag) {
        if (!userNames.contains(SwitchName(flag))) flags << flag;  // the user's own wins
    };
    for (const char* flag : kMemoryFlags) add(flag);
    if (!verbose)
        for (const char* flag : kQuietFlags) add(flag);
    if (!user.isEmpty()) flags << user;
    return flags.join(' ');
}

void ApplyWebEngineFlags(bool verbose) {
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            WebEngineFlags(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), verbose));
}

void ApplySoftwareRendering() {
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}
