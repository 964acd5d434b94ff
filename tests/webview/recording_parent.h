// A parent widget that keeps every notification its browser hosts send and answers them with a
// rule of the test's choosing (0 when it has none).
#pragma once

#include <QList>
#include <QWidget>
#include <functional>

#include "browser_notification.h"

class RecordingParent : public QWidget, public IBrowserNotificationSink {
public:
    std::function<long(const BrowserNotification&)> answer;
    // Copies of what was sent; a copy's pPostData only tells whether there was post data.
    QList<BrowserNotification> records;

    long OnBrowserNotify(const BrowserNotification& notification) override {
        records.append(notification);
        return answer ? answer(notification) : 0;
    }

    // Position of the first record of code (with this URL when one is given); -1 when none.
    qsizetype IndexOf(BrowserEvent code, const QString& url = {}) const {
        for (qsizetype i = 0; i < records.size(); ++i) {
            if (records[i].hdr.code == code && (url.isEmpty() || records[i].strUrl == url)) {
                return i;
            }
        }
        return -1;
    }
    bool Has(BrowserEvent code, const QString& url = {}) const { return IndexOf(code, url) >= 0; }
    qsizetype Count(BrowserEvent code) const {
        return std::count_if(records.begin(), records.end(),
                             [code](const BrowserNotification& n) { return n.hdr.code == code; });
    }
    bool HasTitle(const QString& title) const {
        return std::any_of(records.begin(), records.end(), [&](const BrowserNotification& n) {
            return n.hdr.code == BrowserEvent::TitleChange && n.strText == title;
        });
    }
};
