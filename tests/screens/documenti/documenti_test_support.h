#pragma once

// What the documents' screen tests share: the dialogs by title, a browser's
// visit to the sandbox signature page, the signature link from the outbox,
// and an e-invoice issued from the editor by answering its dialogs.
#include "support/ui_test.h"

#include "core/json.h"
#include "screens/fatture/fattura_nuova_screen.h"
#include "services/fatture/sessione_editor_fattura.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_scelta.h"

#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QUrl>

namespace DocumentiTest {

inline constexpr int kAttesa = 30000;

inline BvDialog* dialogo(const QWidget* w, const QString& titolo)
{
    for (BvOverlay* o : TestUi::overlays(w))
        if (auto* d = qobject_cast<BvDialog*>(o); d && !d->isFinished() && d->title() == titolo)
            return d;
    return nullptr;
}

inline QPushButton* azioneDialogo(BvDialog* d, const QString& testo)
{
    for (QPushButton* a : d->actions())
        if (a->text() == testo)
            return a;
    return nullptr;
}

// A browser's visit to a sandbox page: GET it, or POST its form with the button's value and the code typed.
inline int visita(QNetworkAccessManager& nam, const QString& url, const QString& azione = {},
                  const QString& codice = {})
{
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(kAttesa);
    QNetworkReply* reply = nullptr;
    if (azione.isEmpty()) {
        reply = nam.get(request);
    } else {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        reply = nam.post(request, QByteArray("azione=") + QUrl::toPercentEncoding(azione) +
                                      "&codice=" + QUrl::toPercentEncoding(codice));
    }
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}

// The link of the newest signature message in the outbox.
inline QString linkDallOutbox(const QString& outbox)
{
    QDir dir(outbox);
    const QStringList nomi = dir.entryList({QStringLiteral("*FIRMA_DOCUMENTO*.json")}, QDir::Files, QDir::Time);
    if (nomi.isEmpty())
        return {};
    QFile file(dir.filePath(nomi.first()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return Json::parse(file.readAll()).toMap().value(u"link").toString();
}

// Answers the dialogs an issue asks in `finestra`, until the e-invoice is out.
inline void emettiNellEditor(QWidget* finestra, FatturaNuovaScreen* editor)
{
    QTRY_VERIFY_WITH_TIMEOUT(editor->sessione()->pronto(), kAttesa);
    TestUi::settle();
    if (!editor->stato().attivitaId) {
        QComboBox* attivita = editor->attivita()->combo();
        attivita->setFocus();
        QTest::keyClick(attivita, Qt::Key_Down);
    }
    QVERIFY(editor->stato().attivitaId.has_value());
    TestUi::clic(editor->pulsante(QStringLiteral("Emetti")));
    const QList<QPair<QString, QString>> risposte{{QStringLiteral("Attenzione: soglia forfettario"),
                                                   QStringLiteral("Emetti comunque")},
                                                  {QStringLiteral("Emettere la fattura?"), QStringLiteral("Emetti")},
                                                  {QStringLiteral("Inviata ✓"), QStringLiteral("No, grazie")}};
    bool inviata = false;
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 for (const auto& [titolo, risposta] : risposte) {
                                     if (BvDialog* d = dialogo(finestra, titolo)) {
                                         TestUi::clic(azioneDialogo(d, risposta));
                                         TestUi::settle();
                                         inviata = inviata || titolo == u"Inviata ✓";
                                     }
                                 }
                                 return inviata;
                             }()),
                             kAttesa);
}

} // namespace DocumentiTest
