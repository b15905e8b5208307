#pragma once

#include "core/fatture/dettaglio_fattura.h"
#include "core/models/originale_fattura.h"
#include "core/models/payload_fattura.h"
#include "core/models/scadenza_fattura.h"
#include "widgets/glass_background.h"

#include <QCoroTask>
#include <QPointer>
#include <memory>
#include <optional>

class AccontiCard;
class BvBottoneTenue;
class DuoActionRail;
class QPushButton;
class QTemporaryDir;
class QVBoxLayout;

// One issued or received invoice or credit note as the payment side sees it:
// amounts, SdI status, paid mark, rows, partial payments and the actions on it
// (PDF, courtesy copy, original XML, reminder, receipt, card link, duplicate).
// A caller that shows it in a pane makes a new one for every invoice.
class FatturaDettaglioScreen : public GlassBackground
{
    Q_OBJECT
public:
    // `fattura`: a map as ScadenzaFattura::toDettaglioMap gives it; `inPannello`: no back control.
    FatturaDettaglioScreen(const ValueMap& fattura, bool inPannello, QWidget* parent = nullptr);
    ~FatturaDettaglioScreen() override;

    // Redraws from a new map of the same invoice: the paid mark and partial payments stay this screen's.
    void setFattura(const ValueMap& fattura);
    // The map with the paid mark and partial payments written back.
    const ValueMap& fattura() const { return m_stato.mappa(); }
    const DettaglioFattura& stato() const { return m_stato; }

    std::optional<PayloadFattura> payload() const;
    AzioniDettaglio azioni() const;
    bool originaleDisponibile() const { return m_originaleDisponibile; }
    bool occupato() const { return m_occupato; }
    bool salvaPagataInCorso() const { return m_salvaPagata; }
    const std::optional<PayloadFattura>& payloadOriginale() const { return m_payloadOriginale; }

    QCoro::Task<> togglePagata();
    void visualizzaPdf();
    void apriAnteprima(const PayloadFattura& payload, const QString& titoloPagina, const QString& titoloPdf);
    QCoro::Task<> condividiPdf();
    QCoro::Task<> verificaOriginale();
    QCoro::Task<> vediOriginale();
    QCoro::Task<> offriFileOriginale(OriginaleFattura file, QString motivo);
    QCoro::Task<> scaricaXmlOriginale();
    void duplica();
    QCoro::Task<> pagaOraLink();

    // For tests and callers: the pieces a user taps.
    QPushButton* pulsantePagata() const { return m_pulsantePagata; }
    QPushButton* pulsantePrincipale() const { return m_principale; }
    AccontiCard* accontiCard() const { return m_acconti; }
    DuoActionRail* rail() const { return m_rail; }

Q_SIGNALS:
    // The paid mark or the partial payments changed and were saved.
    void fatturaCambiata(const ValueMap& fattura);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ridisegna();
    // The page waits on work it started (its actions off), or is free again.
    void setOccupato(bool on);
    QWidget* cardTestata();
    QWidget* cardRighe(const PayloadFattura& payload);
    void aggiungiAzioni(QVBoxLayout* col, const AzioniDettaglio& a, bool conPayload);
    void aggiornaRail(const AzioniDettaglio& a, bool conPayload);
    // Shares bytes as a file that lives as long as the screen.
    bool condividiFile(const OriginaleFattura& file, const QString& soggetto);
    bool contoAbilitatoCarta() const;
    std::optional<ScadenzaFattura> comeScadenza();
    void sollecita();
    void ringrazia();
    void inviaCliente();
    // The original through the intermediary; a failure is shown (its own message, else `messaggioErrore`).
    QCoro::Task<std::optional<EsitoOriginale>> scaricaOriginale(QString messaggioErrore);
    void apriOriginale();

    DettaglioFattura m_stato;
    bool m_inPannello;
    bool m_occupato = false;
    bool m_salvaPagata = false;
    bool m_originaleDisponibile = false;
    bool m_scaricoOriginale = false;
    bool m_scaricoXml = false;
    bool m_duo = false;
    std::optional<PayloadFattura> m_payloadOriginale;
    std::unique_ptr<QTemporaryDir> m_cartellaFile;

    QVBoxLayout* m_sopra = nullptr;
    QVBoxLayout* m_sotto = nullptr;
    AccontiCard* m_acconti = nullptr;
    QPushButton* m_pulsantePagata = nullptr;
    QPushButton* m_principale = nullptr;
    DuoActionRail* m_rail = nullptr;
};
