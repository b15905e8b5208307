#pragma once

#include "core/live_stream.h"
#include "core/value.h"
#include "widgets/glass_card.h"

#include <QCoroTask>

#include <memory>
#include <optional>

class BvLabel;
class BvSpinner;
class QPushButton;
class RigaInterruttore;

// Switches the nightly import of receipts and imports them on demand.
class OndaraSyncCard : public GlassCard
{
    Q_OBJECT
public:
    explicit OndaraSyncCard(QWidget* parent = nullptr);

    bool attivo() const { return m_attivo; }
    QString stato() const;
    RigaInterruttore* interruttore() const { return m_interruttore; }
    QPushButton* bottoneImporta() const { return m_importa; }
    bool letto() const { return m_letto; }

    // The status line for a state document (an empty map when there is none).
    static QString testoStato(const ValueMap& stato);
    // The snack of an import's answer; throws on an `importati` that is not a whole number.
    static QString esitoImport(const ValueMap& risposta);

    QCoro::Task<> cambia(bool attivo);
    QCoro::Task<> importaOra();

private:
    void applica(const ValueMap& stato);
    void aggiorna();

    std::unique_ptr<LiveStream<std::optional<ValueMap>>> m_stream;
    bool m_attivo = false;
    bool m_letto = false;
    bool m_cambio = false;
    bool m_importo = false;
    RigaInterruttore* m_interruttore;
    BvSpinner* m_spinnerCambio;
    BvLabel* m_stato;
    QPushButton* m_importa;
};
