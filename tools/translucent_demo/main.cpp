// Shows the translucent toolkit by itself: a skinned window with a companion panel.
// Usage: translucent_demo [--log]

#include <QApplication>
#include <QTimer>

#include "demo_dialog.h"
#include "event_log.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (QApplication::arguments().contains(QStringLiteral("--log"))) event_log::Enable();

    DemoDialog dialog;
    dialog.Create();
    // The modal loop shows the window before it runs this.
    QTimer::singleShot(0, &dialog, &DemoDialog::LogLayout);
    dialog.DoModal();
    return 0;
}
