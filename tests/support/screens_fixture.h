#pragma once

#include "support/backend_fixture.h"
#include "support/ui_test.h"
#include "core/value.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class ManualClock;

// What the screen tests share: the local backend behind the recording proxy,
// which also serves the update manifest when a test scripts one, a themed
// window to put screens in, and the screenshots folder.
class ScreensFixture
{
public:
    static constexpr QSize kFinestra = TestUi::kFinestra;

    // Backend, proxy, theme, window; false (and `error`) when the backend does not come up.
    bool start();
    // Fresh stores and clock, signed out, scripts cleared, the window emptied, no manifest.
    void reset();

    // Shows `content` alone in the window.
    void mostra(QWidget* content);
    QWidget* finestra() const { return m_window.get(); }

    // The manifest the product site answers with (status 200), or a plain status.
    void manifesto(const QByteArray& json, int delayMs = 0);
    void manifestoAssente(int status = 404);

    // Signs up a new account; with a profile its user document gets a `profilo` map.
    QString registra(bool conProfilo, const QString& ragioneSociale = QStringLiteral("Studio Prova"));
    void scriviDocumentoUtente(const ValueMap& campi);
    void segnaFatturazioneVista();

    // Saves the window (with overlays) as screenshots/<name>.png in the build folder.
    void screenshot(const QString& name) const;

    BackendFixture backend;
    QString error;

private:
    std::unique_ptr<QWidget> m_window;
};
