#pragma once

#include "core/live_stream.h"
#include "widgets/glass_background.h"

#include <QList>
#include <memory>

class AzioneCard;
class BvVoce;
class DesktopCard;
class RicevuteSection;
class RicostruisciCard;
class ScadenzarioCard;

// The overview page of invoicing: it starts every invoicing task and shows
// what is open to collect and to pay, the year's received invoices and, when
// needed, the rebuild of the register. Every target opens as a page over it.
class FattureHubScreen : public GlassBackground
{
    Q_OBJECT
public:
    explicit FattureHubScreen(QWidget* parent = nullptr);

    AzioneCard* nuovaFattura() const { return m_nuova; }
    ScadenzarioCard* scadenzario() const { return m_scadenzario; }
    RicevuteSection* ricevute() const { return m_ricevute; }
    RicostruisciCard* ricostruisci() const { return m_ricostruisci; }
    DesktopCard* desktop() const { return m_desktop; }
    // The entry of the "Documenti" or "I tuoi dati" group with this title, or null.
    BvVoce* voce(const QString& titolo) const;

    static QString sottotitoloClienti(int clienti);

private:
    void riempi(QWidget* colonna);
    void apriDocumenti(const QStringList& tipi);

    AzioneCard* m_nuova = nullptr;
    ScadenzarioCard* m_scadenzario = nullptr;
    RicevuteSection* m_ricevute = nullptr;
    RicostruisciCard* m_ricostruisci = nullptr;
    DesktopCard* m_desktop = nullptr;
    BvVoce* m_clienti = nullptr;
    QList<BvVoce*> m_voci;
    std::unique_ptr<LiveStream<int>> m_streamClienti;
};
