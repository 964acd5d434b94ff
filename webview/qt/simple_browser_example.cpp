/*
 * Lets the base hook tell the parent, then drops its answer: false lets the navigation go on.
 */
#include "simple_browser_example.h"

bool SimpleBrowser_Example::OnBeforeNavigate2(const QString& url, const QString& frame,
                                              const char* postData, int postDataSize,
                                              const QString& headers) {
    SimpleBrowser::OnBeforeNavigate2(url, frame, postData, postDataSize, headers);
    return false;
}
