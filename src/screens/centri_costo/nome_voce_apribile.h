#pragma once

#include "core/contabilita/voce_da_classificare.h"
#include "widgets/bv_tappable.h"

#include <QCoroTask>

#include <functional>

class BvLabel;

// Opens the received invoice behind an item in the invoice detail, as a page
// over the window, and waits until it is closed: true then. Other items, or
// an invoice that cannot be read, give false.
QCoro::Task<bool> apriFatturaDiVoce(QWidget* contesto, VoceDaClassificare voce);

// The name of an item in the lists: for a received invoice a dotted link that
// opens it (and runs `dopo` when it has been closed); for other items plain text.
class NomeVoceApribile : public BvTappable
{
    Q_OBJECT
public:
    NomeVoceApribile(const VoceDaClassificare& voce, const QString& testo, qreal dimensione, std::function<void()> dopo,
                     QWidget* parent = nullptr);
    QString testo() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<> apri();

    VoceDaClassificare m_voce;
    std::function<void()> m_dopo;
    BvLabel* m_testo;
    bool m_apribile;
};
