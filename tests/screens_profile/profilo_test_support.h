#pragma once

// Screens of the fiscal profile in a real window offscreen, against the local backend.
#include "backend/backend_fixture.h"
#include "support/wait_for.h"

#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "theme/brivana_theme.h"
#include "widgets/bv_overlay.h"
#include "widgets/bv_scelta.h"
#include "widgets/bv_snack.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace ProfiloTest {

inline void installaTema()
{
    BvTheme::loadFonts(QStringLiteral(BRIVANA_BIN_DIR "/data/fonts"));
    BvTheme::install(*qApp, BvTheme::dark());
}

// A top-level window the size of a laptop screen holding `screen`.
inline QWidget* finestra(QWidget* screen, QSize size = QSize(1100, 860))
{
    auto* w = new QWidget;
    w->resize(size);
    screen->setParent(w);
    screen->setGeometry(w->rect());
    w->show();
    screen->show();
    QCoreApplication::processEvents();
    return w;
}

// Keeps `screen` filling its window when a test resizes it.
inline void riempi(QWidget* w)
{
    for (QWidget* c : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!c->inherits("BvOverlay") && !c->inherits("BvSnack"))
            c->setGeometry(w->rect());
}

inline QString cartellaScreenshot()
{
    const QString dir = QStringLiteral(BRIVANA_BUILD_DIR "/screenshots");
    QDir().mkpath(dir);
    return dir;
}

// Saves the whole window of `w`, grown to show `altezza` pixels when given.
inline void screenshot(QWidget* w, const QString& nome)
{
    QWidget* win = w->window();
    QCoreApplication::processEvents();
    QTest::qWait(60);
    win->grab().save(cartellaScreenshot() + u'/' + nome + QStringLiteral(".png"));
}

inline QString snack(QWidget* w)
{
    BvSnack* s = BvSnack::current(w);
    return s ? s->text() : QString();
}

// Waits for a snack with exactly `testo` (the event loop runs meanwhile).
inline bool aspettaSnack(QWidget* w, const QString& testo, int ms = 15000)
{
    return QTest::qWaitFor([&] { return snack(w) == testo; }, ms);
}

inline void clic(QWidget* w)
{
    QVERIFY(w);
    QVERIFY2(w->isVisible(), qPrintable(w->objectName()));
    QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

inline void scrivi(QLineEdit* e, const QString& testo)
{
    e->setFocus();
    e->selectAll();
    if (testo.isEmpty()) {
        QTest::keyClick(e, Qt::Key_Backspace);
        return;
    }
    // Keys QtTest cannot type (such as "€") go in as input-method text.
    for (const QChar c : testo) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(e, c.toLatin1());
        } else {
            QInputMethodEvent ev;
            ev.setCommitString(QString(c));
            QCoreApplication::sendEvent(e, &ev);
        }
    }
}

// Picks the entry of `scelta` whose value is `valore`, through its combo box.
inline void scegli(BvScelta* scelta, const QVariant& valore)
{
    QComboBox* c = scelta->combo();
    const QVariant prima = scelta->value();
    scelta->setValue(valore);
    const int i = c->currentIndex();
    scelta->setValue(prima);
    QVERIFY2(i >= 0, qPrintable(valore.toString()));
    c->setCurrentIndex(i);
    emit c->activated(i);
}

// The rows of a result list now shown (rows of earlier keystrokes are on their way out).
template <typename T>
QList<T*> righeVisibili(QWidget* lista)
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<T*> out;
    for (T* r : lista->findChildren<T*>())
        if (r->isVisible())
            out << r;
    return out;
}

inline QList<BvOverlay*> overlay(QWidget* w)
{
    return BvOverlay::openOver(w);
}

template <typename T>
T* overlayDi(QWidget* w)
{
    for (BvOverlay* o : BvOverlay::openOver(w))
        if (auto* t = qobject_cast<T*>(o))
            return t;
    return nullptr;
}

inline QPushButton* azione(BvOverlay* o, const QString& testo)
{
    for (QPushButton* b : o->findChildren<QPushButton*>())
        if (b->text() == testo)
            return b;
    return nullptr;
}

} // namespace ProfiloTest
