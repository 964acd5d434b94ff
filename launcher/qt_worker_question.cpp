/*
 * Supplies the shared AskFromWorker with the two Qt parts it needs: a way to queue a task on the
 * parent's thread, and the box that task shows there.
 */
#include "qt_worker_question.h"

#include <QPointer>
#include <QWidget>

#include "message_box.h"
#include "worker_question.h"

bool AskFromWorker(QWidget* parent, const UpdateWorker& worker, const QString& text) {
    const PostToFace post = [parent](std::function<void()> task) {
        // Dropped unrun when `parent` goes first.
        QMetaObject::invokeMethod(parent, std::move(task), Qt::QueuedConnection);
    };
    return AskFromWorker(worker, post, [parent, text] {
        return ShowMessageBox(parent, text, MessageIcon::Question, true);
    });
}
