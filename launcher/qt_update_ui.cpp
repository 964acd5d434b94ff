/*
 * Carries the update worker's reports to the launcher's widgets. Each override packs copies of its
 * arguments into a closure and gives it to Post, which queues it on the window's GUI thread, so
 * the caller goes on at once. Status and failure texts are also written to the log first, on the
 * calling thread. Every closure tests its target pointer again when it runs, as the windows may
 * have changed since it was queued.
 */
#include "qt_update_ui.h"

#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <algorithm>

#include "demo_translucent_dlg.h"
#include "gui_state.h"
#include "message_box.h"
#include "progress_ex_dlg.h"

// The closure runs after the caller has returned, so it must own what it uses: capture by value,
// not by reference.
template <typename F>
void QtUpdateUi::Post(F&& change) {
    // The window is the context: a change posted as it closes is dropped with it.
    if (CDemoTranslucentDlg* window = m_window.data())
        QMetaObject::invokeMethod(window, std::forward<F>(change), Qt::QueuedConnection);
}

void QtUpdateUi::SetStatusText(const std::string& utf8) {
    m_log.Status(utf8);
    Post([text = QString::fromStdString(utf8)] {
        if (g_pServerPanel) g_pServerPanel->StatusLine()->SetStatus(text);
    });
}

void QtUpdateUi::SetFailureText(const std::string& sentence, const std::string& detail) {
    m_log.Failure(sentence, detail);
    Post([text = QString::fromStdString(sentence), tip = QString::fromStdString(detail)] {
        if (g_pServerPanel) g_pServerPanel->StatusLine()->SetStatus(text, tip);
    });
}

void QtUpdateUi::SetProgressRange(int upper) {
    Post([upper] {
        // No size announced: an empty bar (an empty range would make Qt's bar a busy animation).
        if (g_pProgress) g_pProgress->setRange(0, std::max(upper, 1));
    });
}

void QtUpdateUi::SetProgressPos(int pos) {
    Post([pos] {
        if (g_pProgress) g_pProgress->setValue(pos);
    });
}

void QtUpdateUi::SetPlayEnabled(bool enabled) {
    // The captured QPointer turns null when the window is destroyed.
    Post([w = m_window, enabled] {
        if (w) w->OnWorkerPlayEnabled(enabled);
    });
}

void QtUpdateUi::SetCloseCaption(const std::string& utf8) {
    Post([w = m_window, text = QString::fromStdString(utf8)] {
        if (w) w->QuitButton().SetCaption(text);
    });
}

void QtUpdateUi::ShowMessage(const std::string& utf8) {
    Post([w = m_window, text = QString::fromStdString(utf8)] {
        if (w) ShowMessageBox(w, text);
    });
}

void QtUpdateUi::ClientStarted() {
    Post([w = m_window] {
        if (w) w->EndAfterLaunch();
    });
}
