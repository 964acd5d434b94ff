// The switches the launcher gives the web engine.
#include "web_engine_flags.h"

#include <gtest/gtest.h>

TEST(WebEngineFlags, QuietUnlessVerboseAndTheUsersOwnComeLast) {
    EXPECT_TRUE(WebEngineFlags("", false).contains("--log-level=3"));
    EXPECT_FALSE(WebEngineFlags("", true).contains("--log-level"));
    EXPECT_TRUE(WebEngineFlags("", false).contains("--renderer-process-limit=1"));
    // A switch the user set is the user's: not given twice, and the rest kept as set.
    const QByteArray mine = WebEngineFlags("  --log-level=0   --foo ", false);
    EXPECT_TRUE(mine.endsWith("--log-level=0 --foo")) << mine.constData();
    EXPECT_FALSE(mine.contains("--log-level=3")) << mine.constData();
    EXPECT_TRUE(mine.contains("--renderer-process-limit=1")) << mine.constData();
    EXPECT_FALSE(
        WebEngineFlags("--renderer-process-limit=4", false).contains("--renderer-process-limit=1"));
}

TEST(WebEngineFlags, SoftwareRenderingUnlessTheUserChoseOtherwise) {
    qunsetenv("QT_QUICK_BACKEND");
    qputenv("QT_XCB_GL_INTEGRATION", "xcb_egl");
    ApplySoftwareRendering();
    EXPECT_EQ(qgetenv("QT_QUICK_BACKEND"), "software");
    EXPECT_EQ(qgetenv("QT_XCB_GL_INTEGRATION"), "xcb_egl");
    qunsetenv("QT_QUICK_BACKEND");
    qunsetenv("QT_XCB_GL_INTEGRATION");
}
