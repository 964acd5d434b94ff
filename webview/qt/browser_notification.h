// What a browser host tells its parent widget: one record per event of the page it shows, and
// the interface a parent implements to receive the records.
#pragma once

#include <QString>
#include <QtGlobal>

#include "browser_event.h"

class QWidget;

// Who sends a record and for which event.
struct BrowserNotifyHeader {
    QWidget* pFrom = nullptr;  // the host widget
    int idFrom = 0;            // the host's control id
    BrowserEvent code = BrowserEvent::BeforeNavigate2;
};

// A field that an event does not name keeps its initial value (empty, null, 0).
struct BrowserNotification {
    BrowserNotifyHeader hdr;
    QString strUrl{};                 // BeforeNavigate2, DocumentComplete, NavigateComplete2
    QString strFrame{};               // BeforeNavigate2: the target frame's name
    const char* pPostData = nullptr;  // BeforeNavigate2: the posted bytes, valid while handled
    qint32 nPostDataSize = 0;         // BeforeNavigate2: the number of bytes at pPostData
    QString strHeaders{};             // BeforeNavigate2: extra request headers
    qint32 nProgress = 0;             // ProgressChange
    qint32 nProgressMax = 0;          // ProgressChange
    QString strText{};                // StatusTextChange: the status text; TitleChange: the title
};

// Implemented by a parent widget that wants its hosts' records. The host calls it directly, on
// the GUI thread, while the event is happening; only the answer to BeforeNavigate2 is used
// (non-zero asks to cancel the navigation).
class IBrowserNotificationSink {
public:
    virtual long OnBrowserNotify(const BrowserNotification& notification) = 0;

protected:
    ~IBrowserNotificationSink() = default;
};
