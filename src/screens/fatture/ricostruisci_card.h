#pragma once

#include "core/live_stream.h"
#include "core/models/elenco_anno.h"
#include "core/models/fattura_doc.h"
#include "core/value.h"
#include "widgets/glass_card.h"

#include <QCoroTask>
#include <QList>
#include <memory>

class BvLabel;
class QPushButton;

// Rebuilds the year's register from the issued invoices, so that invoices
// issued before the register existed count in VAT and savings. Hidden unless
// its one check, when the page opens, finds issued invoices.
class RicostruisciCard : public GlassCard
{
    Q_OBJECT
public:
    explicit RicostruisciCard(QWidget* parent = nullptr);

    bool mostrata() const { return m_mostrata; }
    bool occupata() const { return m_occupata; }
    bool registroVuoto() const { return m_registroVuoto; }
    QString titolo() const;
    QString testo() const;
    QPushButton* recupera() const { return m_recupera; }

    // "Ho ripreso 1 fattura già emesse. …", or "Non c'era nulla da recuperare." for 0.
    static QString messaggioRipresa(int n);

    QCoro::Task<> avviaRecupero();

private:
    void controlla();
    void mostra();

    bool m_mostrata = false;
    bool m_occupata = false;
    bool m_registroVuoto = true;
    QList<ValueMap> m_emesse;
    std::unique_ptr<LiveStream<QList<ValueMap>>> m_streamEmesse;
    std::unique_ptr<LiveStream<ElencoAnno<FatturaDoc>>> m_streamAnno;
    BvLabel* m_titolo;
    BvLabel* m_testo;
    QPushButton* m_recupera;
};
