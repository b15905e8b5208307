#pragma once

#include "core/live_stream.h"
#include "core/models/elenco_anno.h"
#include "core/models/fattura_doc.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>
#include <memory>

class BvLabel;
class QStackedWidget;
class QVBoxLayout;

// The year's received invoices on the invoices page: the newest 15 with
// supplier, date, number and amount, and "Sincronizza", which fetches the new
// ones from the exchange system. With none it explains the SdI code instead.
class RicevuteSection : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMassimo = 15;

    explicit RicevuteSection(QWidget* parent = nullptr);

    bool sincronizzando() const { return m_sincronizzando; }
    QWidget* sincronizza() const { return m_sincronizza; }
    // The rows shown, newest first (empty when the SdI card shows).
    const QList<FatturaDoc>& righe() const { return m_righe; }
    bool caricata() const { return m_caricata; }
    bool mostraCodiceSdi() const;
    bool inErrore() const;
    QString testoErrore() const;
    QWidget* riprova() const { return m_riprova; }

    QCoro::Task<> avviaSincronizzazione();

private:
    void ascolta();
    void mostra(const QList<FatturaDoc>& voci);
    void imposta(bool sincronizzando);
    QWidget* riga(const FatturaDoc& f) const;

    bool m_sincronizzando = false;
    bool m_caricata = false;
    std::unique_ptr<LiveStream<ElencoAnno<FatturaDoc>>> m_stream;
    QList<FatturaDoc> m_righe;
    QWidget* m_sincronizza;
    QWidget* m_attesa;
    QStackedWidget* m_corpo;
    QWidget* m_elenco;
    QVBoxLayout* m_righeLayout;
    BvLabel* m_errore;
    QWidget* m_riprova;
};
