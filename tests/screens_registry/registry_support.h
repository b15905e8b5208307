#pragma once

// Screens of the client registry and numbering driven offscreen with real
// clicks and keys, against the local backend where they read or write.
#include "support/wait_for.h"
#include "widgets/kit_fixture.h"

#include "widgets/bv_dialog.h"
#include "widgets/bv_overlay.h"
#include "widgets/bv_snack.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace RegistroTest {

inline void settle(int giri = 4)
{
    for (int i = 0; i < giri; ++i)
        QCoreApplication::processEvents();
}

// A top-level window holding `screen`, shown and exposed.
inline std::unique_ptr<QWidget> finestra(QWidget* screen, QSize size = QSize(1280, 800))
{
    auto w = std::make_unique<QWidget>();
    auto* col = new QVBoxLayout(w.get());
    col->setContentsMargins(0, 0, 0, 0);
    if (screen)
        col->addWidget(screen);
    w->resize(size);
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
        qWarning("window not exposed");
    settle();
    return w;
}

// Saves what the window shows into <build>/screenshots/<nome>.png.
inline bool screenshot(QWidget* contesto, const QString& nome)
{
    // Let sheets and pages finish rising before the grab.
    QTest::qWait(400);
    // No caret or selection in the picture.
    if (QWidget* f = QApplication::focusWidget())
        f->clearFocus();
    settle();
    const QString cartella = QStringLiteral(BRIVANA_BUILD_DIR "/screenshots");
    QDir().mkpath(cartella);
    return contesto->window()->grab().save(cartella + u'/' + nome + QStringLiteral(".png"));
}

inline QString snack(const QWidget* contesto)
{
    const BvSnack* s = BvSnack::current(contesto);
    return s ? s->text() : QString();
}

template <typename T = BvOverlay>
T* overlay(const QWidget* contesto)
{
    const QList<BvOverlay*> aperti = BvOverlay::openOver(contesto);
    return aperti.isEmpty() ? nullptr : qobject_cast<T*>(aperti.last());
}

inline QPushButton* bottone(const QWidget* dentro, const QString& testo)
{
    for (QPushButton* b : dentro->findChildren<QPushButton*>())
        if (b->text() == testo && b->isVisible())
            return b;
    return nullptr;
}

inline void clic(QWidget* w, QPoint dove = QPoint(-1, -1))
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, dove.x() < 0 ? w->rect().center() : dove);
}

// Replaces the field's text as a user would: select everything, type over it.
inline void scrivi(QLineEdit* campo, const QString& testo)
{
    campo->setFocus();
    campo->selectAll();
    QTest::keyClick(campo, Qt::Key_Backspace);
    if (!testo.isEmpty())
        QTest::keyClicks(campo, testo);
}

} // namespace RegistroTest
