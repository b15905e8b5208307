#pragma once

#include "core/situazione/previsione_cassa.h"
#include "core/situazione/situazione_data.h"

#include <QDate>
#include <QList>
#include <QWidget>
#include <functional>

class BvInterruttore;
class QLineEdit;
class BarsPainter;
class LinePainter;
class DonutPainter;

// The "Previsioni" tab: the three overdue modes, the paired bars, the ring of
// open credits and debts, and the running balance from the typed start.
class SituazionePrevisioni : public QWidget
{
    Q_OBJECT
public:
    struct Azioni
    {
        std::function<void(int)> modo;
        std::function<void(const QString&)> salvaSaldo;
    };

    SituazionePrevisioni(const SituazioneData& d, int modo, double saldoIniziale, const QDate& oggi, Azioni azioni,
                         QWidget* parent = nullptr);

    BvInterruttore* chipModo(int modo) const { return m_chip.value(modo); }
    QLineEdit* campoSaldo() const { return m_saldo; }
    const QList<MeseCassa>& mesi() const { return m_mesi; }
    BarsPainter* barre() const { return m_barre; }
    LinePainter* linea() const { return m_linea; }
    DonutPainter* anello() const { return m_anello; }

    // The field's text for a stored balance: 1234,50 for 1234.5, nothing for 0.
    static QString testoSaldo(double saldo);
    // What a confirmed text is worth; text that does not read is 0.
    static double leggiSaldo(const QString& testo);

private:
    QWidget* _modeChip(const QString& etichetta, int valore, int attivo, const Azioni& azioni);
    QWidget* _legend() const;

    QList<MeseCassa> m_mesi;
    QList<BvInterruttore*> m_chip;
    QLineEdit* m_saldo = nullptr;
    BarsPainter* m_barre = nullptr;
    LinePainter* m_linea = nullptr;
    DonutPainter* m_anello = nullptr;
};
