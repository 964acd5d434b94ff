// The host of the launcher's web pages: tells its parent of every event like a SimpleBrowser, but
// a navigation is never cancelled, whatever the parent answers.
#pragma once

#include "simple_browser.h"

class SimpleBrowser_Example : public SimpleBrowser {
    Q_OBJECT
protected:
    bool OnBeforeNavigate2(const QString& url, const QString& frame, const char* postData,
                           int postDataSize, const QString& headers) override;
};
