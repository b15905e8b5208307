#pragma once

// Screens of the fiscal profile in a real window offscreen, against the local backend.
#include "support/backend_fixture.h"
#include "support/ui_test.h"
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

using TestUi::aspettaSnack;
using TestUi::scrivi;
using TestUi::snack;

inline void installaTema()
{
    TestUi::installTheme();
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

// Saves the whole window of `w` into <build>/screenshots/<nome>.png.
inline void screenshot(QWidget* w, const QString& nome)
{
    TestUi::screenshot(w, nome);
}

inline void clic(QWidget* w)
{
    QVERIFY(w);
    QVERIFY2(w->isVisible(), qPrintable(w->objectName()));
    QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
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
    Q_EMIT c->activated(i);
}

// The rows of a result list now shown (rows of earlier keystrokes are on their way out).
template <typename T> QList<T*> righeVisibili(QWidget* lista)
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
    return TestUi::overlays(w);
}

template <typename T> T* overlayDi(QWidget* w)
{
    return TestUi::overlay<T>(w);
}

// The part of `root` with that object name; the screens name the controls tests reach.
template <typename T = QWidget> T* parte(const QWidget* root, const QString& nome)
{
    return root->findChild<T*>(nome);
}

// The button of `root` showing `testo`, visible or not.
inline QPushButton* bottone(const QWidget* root, const QString& testo)
{
    for (QPushButton* b : root->findChildren<QPushButton*>())
        if (b->text() == testo)
            return b;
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
