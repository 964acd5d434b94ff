/*
 * Takes over Qt's process-wide message handler: whatever is neither debug nor info becomes a
 * run-log entry, and stderr gets text only when verbose or when the message is fatal.
 */
#include "qt_message_log.h"

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <cstdio>

#include "run_log.h"

namespace {
// Atomic because Qt calls the handler on whichever thread logs.
std::atomic<bool> g_verbose{false};

const char* Level(QtMsgType type) {
    switch (type) {
        case QtDebugMsg:
            return "debug";
        case QtInfoMsg:
            return "info";
        case QtWarningMsg:
            return "warning";
        case QtCriticalMsg:
            return "critical";
        case QtFatalMsg:
            return "fatal";
    }
    return "?";
}

void Route(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg) {
        std::string line = "qt ";
        line += Level(type);
        // The category may be null; "default" adds nothing, so a plain warning reads "qt warning:
        // ...".
        if (context.category && *context.category &&
            std::string_view(context.category) != "default")
            line += std::string(" ") + context.category;
        RunLog::Write(line + ": " + message.toStdString());
    }
    // Qt ends the process after a fatal message, so that one is printed and flushed even when not
    // verbose.
    if (g_verbose || type == QtFatalMsg) {
        const QString text = qFormatLogMessage(type, context, message);
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        std::fflush(stderr);
    }
}
}  // namespace

void InstallQtMessageLog(bool verbose) {
    g_verbose = verbose;
    qInstallMessageHandler(Route);
}
