// A plain window covering the screen beneath everything, reporting each press on standard output
// as "press X Y" in screen coordinates. The X11 test clicks through the demo's transparent
// pixels and looks for the presses here.

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <cstdio>

namespace {

class ClickTarget : public QWidget {
public:
    // Unmanaged, so that no window manager raises it when it takes a click; lowered once shown.
    ClickTarget() : QWidget(nullptr, Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint) {
        setWindowTitle(QStringLiteral("click target"));
        setStyleSheet(QStringLiteral("background: #3b5f3b"));
    }

protected:
    void showEvent(QShowEvent*) override { Report("ready"); }
    void mousePressEvent(QMouseEvent* event) override {
        const QPoint at = event->globalPosition().toPoint();
        Report(QStringLiteral("press %1 %2").arg(at.x()).arg(at.y()).toLatin1().constData());
    }

private:
    static void Report(const char* line) {
        std::printf("%s\n", line);
        std::fflush(stdout);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ClickTarget target;
    target.setGeometry(QGuiApplication::primaryScreen()->geometry());
    target.show();
    target.lower();
    return QApplication::exec();
}
