#include "screens/scadenze/f24_flussi.h"

#include "core/errors.h"
#include "core/euro_format.h"
#include "core/italian_format.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "screens/scadenze/f24_dialoghi.h"
#include "services/documenti/archivio_file_service.h"
#include "services/scadenze/f24_import_service.h"
#include "services/scadenze/f24_service.h"
#include "widgets/bv_snack.h"
#include "widgets/import_progress.h"

#include <QDebug>
#include <QPointer>

#include <cmath>

using namespace std::chrono_literals;

namespace {

QString flussiGiorno(const QDateTime& d)
{
    return QString::number(d.date().day()) + u' ' + ItalianFormat::nomeMese(d.date().month());
}

// Built outside the coroutines: g++ 12 mishandles braced lists of literals inside one.
QStringList passiImportF24()
{
    return {QStringLiteral("Apro il file…"), QStringLiteral("Leggo i tributi con l'AI…")};
}

QList<TributoF24> unaRiga(const TributoF24& riga)
{
    return {riga};
}

bool mostrato(const QPointer<QWidget>& w)
{
    return w && w->isVisible();
}

} // namespace

namespace F24Flussi {

void mostraErrore(QWidget* contesto, std::exception_ptr errore)
{
    const QString testo = errorText(errore);
    qWarning().noquote() << "[scadenze] scrittura F24 non riuscita:" << testo;
    if (contesto && contesto->isVisible())
        BvSnack::show(contesto, QStringLiteral("Errore: ") + testo);
}

// The steps of the import; whatever they throw ends in the caller's message.
QCoro::Task<> passiImport(QPointer<QWidget> schermo)
{
    const std::optional<PickedDoc> file = co_await F24ImportService::instance().pick();
    if (!file || !mostrato(schermo))
        co_return;
    const std::optional<bool> pagato = co_await F24Dialoghi::chiediSePagato(schermo);
    if (!pagato || !mostrato(schermo))
        co_return;
    const PickedDoc doc = *file;
    // Built before the await: g++ 12 may destroy temporaries of an awaited call twice.
    const QStringList passi = passiImportF24();
    const QString titolo = QStringLiteral("Importo F24");
    const std::function<QCoro::Task<F24Result>()> leggi = [doc]() -> QCoro::Task<F24Result> {
        co_return co_await F24ImportService::instance().analyze(doc);
    };
    const ImportOutcome<F24Result> esito = co_await ImportProgress::run<F24Result>(schermo, titolo, passi, leggi);
    if (!mostrato(schermo))
        co_return;
    if (esito.failed()) {
        BvSnack::show(schermo, QStringLiteral("Lettura F24 non riuscita: ") + esito.errorText());
        co_return;
    }
    const F24Result lettura = *esito.value;
    if (!lettura.totale) {
        BvSnack::show(schermo, QStringLiteral("Importo F24 non rilevato. Riprova con una foto più nitida o col "
                                              "PDF originale."));
        co_return;
    }
    std::optional<QDateTime> data = *pagato ? lettura.dataVersamento : std::nullopt;
    if (!*pagato) {
        data = co_await F24Dialoghi::confermaScadenza(schermo, lettura.dataVersamento, *lettura.totale);
        if (!data || !mostrato(schermo))
            co_return;
    }
    const std::optional<QString> archiviato = co_await ArchivioFileService::instance().caricaF24(doc.bytes,
                                                                                                 doc.extension,
                                                                                                 doc.mimeType);
    F24Pagamento f24;
    f24.data = data.value_or(Platform::clock().now());
    f24.totale = *lettura.totale;
    f24.tributi = lettura.tributi;
    f24.pagato = *pagato;
    f24.filePath = archiviato;
    f24.dataNota = true;
    co_await F24Service::instance().add(f24);
    if (!mostrato(schermo))
        co_return;
    if (*pagato) {
        QString testo = QStringLiteral("F24 importato: ") + euro2(f24.totale);
        if (!f24.tributi.isEmpty())
            testo += QStringLiteral(" (") + QString::number(f24.tributi.size()) + QStringLiteral(" tributi)");
        BvSnack::show(schermo, testo, 3s);
    } else {
        BvSnack::show(schermo,
                      QStringLiteral("F24 da pagare memorizzato: ") + euro2(f24.totale) +
                          QStringLiteral(", scadenza ") + flussiGiorno(f24.data) +
                          QStringLiteral(". Ti avviso il giorno prima e il giorno stesso."),
                      6s);
    }
}

// g++ 12 destroys a coroutine's locals twice when it returns early from inside a try block:
// the steps run in a coroutine of their own, the try holds only the one await.
QCoro::Task<> importa(QWidget* contesto)
{
    QPointer<QWidget> schermo(contesto);
    std::exception_ptr errore;
    try {
        co_await passiImport(schermo);
    } catch (...) {
        errore = std::current_exception();
    }
    if (errore && mostrato(schermo))
        BvSnack::show(schermo, QStringLiteral("Lettura F24 non riuscita: ") + errorText(errore));
}

QCoro::Task<> aggiungiAMano(QWidget* contesto)
{
    QPointer<QWidget> schermo(contesto);
    const std::optional<VersamentoAMano> scelta = co_await F24Dialoghi::aggiungiAMano(schermo);
    if (!scelta || !mostrato(schermo))
        co_return;
    const double importo = F24Dialoghi::leggiImportoSemplice(scelta->testoImporto).value_or(0);
    if (!std::isfinite(importo) || !(importo > 0)) {
        BvSnack::show(schermo, QStringLiteral("Inserisci un importo valido."));
        co_return;
    }
    TributoF24 riga;
    riga.codice = QStringLiteral("—");
    riga.descrizione = QStringLiteral("inserito a mano");
    riga.sezione = scelta->categoria == u"inps"  ? QStringLiteral("INPS")
                   : scelta->categoria == u"iva" ? QStringLiteral("IVA")
                                                 : QStringLiteral("Erario");
    riga.importo = importo;
    F24Pagamento f24;
    f24.data = scelta->data;
    f24.totale = importo;
    f24.tributi = unaRiga(riga);
    f24.pagato = true;
    f24.dataNota = true;
    try {
        co_await F24Service::instance().add(f24);
    } catch (...) {
        mostraErrore(schermo, std::current_exception());
        co_return;
    }
    if (mostrato(schermo))
        BvSnack::show(schermo, QStringLiteral("Versamento di ") + euro2(importo) + QStringLiteral(" registrato."));
}

QCoro::Task<> segnaPagato(QWidget* contesto, F24Pagamento f24, QString fatto)
{
    QPointer<QWidget> schermo(contesto);
    const std::optional<QDateTime> data = co_await F24Dialoghi::chiediDataVersamento(schermo, f24);
    if (!data || !mostrato(schermo))
        co_return;
    try {
        co_await F24Service::instance().segnaPagato(f24.id, *data);
    } catch (...) {
        mostraErrore(schermo, std::current_exception());
        co_return;
    }
    if (mostrato(schermo))
        BvSnack::show(schermo, fatto);
}

QCoro::Task<> elimina(QWidget* contesto, F24Pagamento f24)
{
    QPointer<QWidget> schermo(contesto);
    const bool si = co_await F24Dialoghi::confermaEliminaF24(schermo);
    if (!si || !schermo)
        co_return;
    try {
        if (f24.filePath)
            co_await ArchivioFileService::instance().elimina(*f24.filePath);
        co_await F24Service::instance().remove(f24.id);
    } catch (...) {
        mostraErrore(schermo, std::current_exception());
    }
}

} // namespace F24Flussi
