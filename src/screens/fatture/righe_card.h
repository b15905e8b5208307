#pragma once

#include "core/models/riga_fattura.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class BvBottoneTenue;
class BvLabel;
class GlassCard;
class QVBoxLayout;

// The rows card of the invoice editor: one line per row with its close icon,
// the totals under them, and "Aggiungi" in the heading. It draws what it is
// given and hands taps back; the rows themselves live in the editor's state.
class RigheCard : public QWidget
{
    Q_OBJECT
public:
    RigheCard(std::function<void()> onAggiungi, std::function<void(int)> onRimuovi, QWidget* parent = nullptr);

    void setRighe(const QList<RigaFattura>& righe);
    void setAggiungiAbilitato(bool on);

    BvBottoneTenue* aggiungi() const { return m_aggiungi; }
    int lineeMostrate() const { return int(m_linee.size()); }
    // The muted line under row `i` ("2,5 × 12,00 € · IVA 22%").
    QString dettaglioRiga(int i) const;
    QWidget* chiudiRiga(int i) const;
    // "" without rows.
    QString totale() const;
    QString imponibile() const;
    QString iva() const;

private:
    QWidget* linea(const RigaFattura& riga, int indice);
    QWidget* rigaTot(const QString& etichetta, const QString& valore, bool bold, BvLabel** etichettaValore);

    std::function<void()> m_onAggiungi;
    std::function<void(int)> m_onRimuovi;
    BvBottoneTenue* m_aggiungi;
    QVBoxLayout* m_lista;
    QWidget* m_vuoto;
    QWidget* m_totali;
    BvLabel* m_imponibile = nullptr;
    BvLabel* m_iva = nullptr;
    BvLabel* m_totale = nullptr;
    std::optional<QList<RigaFattura>> m_mostrate;
    QList<QWidget*> m_linee;
    QList<BvLabel*> m_dettagli;
    QList<QWidget*> m_chiudi;
};
