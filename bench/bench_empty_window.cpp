// The floor of the start-up figure: an empty Qt window of the host window's
// size, which reports its first frame the way the host does.
#include "shell/first_frame_probe.h"
#include "shell/host_geometry.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QString::fromLatin1(kHostWindowTitle));
    window.setGeometry(kHostWindowLogical.x, kHostWindowLogical.y, kHostWindowLogical.width, kHostWindowLogical.height);
    FirstFrameProbe::watch(window);
    window.show();
    return app.exec();
}
