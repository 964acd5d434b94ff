/*
 * Checks a link's scheme before the desktop gets it, and logs each request, refused or opened.
 */
#include "external_links.h"

#include <QDesktopServices>
#include <QUrl>

#include "run_log.h"

bool HandsToDesktop(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    return scheme == QLatin1String("mailto");
}

void OpenOnDesktop(const QUrl& url, bool userInitiated) {
    // The cut to 500 characters is for the log alone; the link itself is opened whole.
    const std::string text = url.toString(QUrl::FullyEncoded).left(500).toStdString();
    if (!userInitiated || !HandsToDesktop(url)) {
        RunLog::Write("không mở liên kết: " + text);
        return;
    }
    RunLog::Write("mở liên kết trong trình duyệt: " + text);
    QDesktopServices::openUrl(url);
}
