#include "support/ui_test.h"

#include "platform/clock.h"
#include "platform/platform.h"
#include "theme/brivana_theme.h"
#include "widgets/bv_animazioni.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_snack.h"

#include <QApplication>
#include <QDir>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

namespace TestUi {

void installTheme()
{
    BvAnimazioni::disattiva();
    BvTheme::loadFonts(QStringLiteral(BRIVANA_BIN_DIR "/data/fonts"));
    BvTheme::install(*qApp, BvTheme::dark());
}

void settle(int turns)
{
    for (int i = 0; i < turns; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void settleLayouts()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        settle(1);
    }
}

std::unique_ptr<QWidget> finestra(QWidget* screen, QSize size)
{
    auto w = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(w.get());
    column->setContentsMargins(0, 0, 0, 0);
    if (screen)
        column->addWidget(screen);
    w->resize(size);
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
        qWarning("TestUi: window not exposed");
    settle();
    return w;
}

bool screenshot(const QWidget* inWindow, const QString& name)
{
    // No caret or focus frame in the picture; the test goes on with its focus where it was.
    const QPointer<QWidget> focus = QApplication::focusWidget();
    if (focus)
        focus->clearFocus();
    settle();
    const QString dir = QStringLiteral(BRIVANA_BUILD_DIR "/screenshots");
    QDir().mkpath(dir);
    const bool saved = inWindow->window()->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
    return saved;
}

QString snack(const QWidget* inWindow)
{
    const BvSnack* s = BvSnack::current(inWindow);
    return s ? s->text() : QString();
}

bool aspettaSnack(const QWidget* inWindow, const QString& text, int timeoutMs)
{
    return QTest::qWaitFor([&] { return snack(inWindow) == text; }, timeoutMs);
}

QList<BvOverlay*> overlays(const QWidget* inWindow)
{
    return BvOverlay::openOver(inWindow);
}

QString erroreCampo(const QLineEdit* edit)
{
    const auto* campo = edit ? qobject_cast<const BvCampo*>(edit->parentWidget()) : nullptr;
    return campo ? campo->errore() : QString();
}

QPushButton* pulsante(const QWidget* root, const QString& text)
{
    const auto all = root->findChildren<QPushButton*>();
    for (QPushButton* b : all)
        if (b->text() == text && b->isVisible())
            return b;
    return nullptr;
}

bool testo(const QWidget* root, const QString& text)
{
    const auto all = root->findChildren<QLabel*>();
    for (QLabel* l : all)
        if (l->text() == text && l->isVisible())
            return true;
    return false;
}

void clic(QWidget* w, QPoint at)
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at.x() < 0 ? w->rect().center() : at);
}

void scrivi(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    for (const QChar c : text) {
        // QTest's key clicks take ASCII only: an accented letter arrives as a typing method commits it.
        if (c.unicode() < 0x80) {
            QTest::keyClick(field, c.toLatin1());
        } else {
            QInputMethodEvent ev;
            ev.setCommitString(QString(c));
            QCoreApplication::sendEvent(field, &ev);
        }
    }
}

bool ClockedWindow::start(QSize size)
{
    auto c = std::make_unique<ManualClock>();
    clock = c.get();
    Platform::install(std::move(c));
    window = std::make_unique<QWidget>();
    window->resize(size);
    window->show();
    return QTest::qWaitForWindowExposed(window.get());
}

void ClockedWindow::stop()
{
    window.reset();
    settle();
}

} // namespace TestUi
