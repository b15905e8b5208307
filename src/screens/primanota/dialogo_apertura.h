#pragma once

#include "core/contabilita/saldi_conti.h"
#include "widgets/bv_dialog.h"

#include <QList>
#include <QCoroTask>

#include <functional>
#include <optional>

class BvCampo;
class BvLabel;

// The opening balance of each account on 1 January. It ends with the values
// of every field, zeros included, or with nothing when cancelled.
class DialogoApertura : public BvDialog
{
    Q_OBJECT
public:
    DialogoApertura(QWidget* context, int anno, const SaldiConti& iniziali, const SaldiConti& proposta,
                    std::function<QString(const QString&)> nomeConto);
    static QCoro::Task<std::optional<SaldiConti>> chiedi(QWidget* context, int anno, SaldiConti iniziali,
                                                         SaldiConti proposta,
                                                         std::function<QString(const QString&)> nomeConto);
    std::optional<SaldiConti> risultato() const { return m_risultato; }
    QString messaggio() const;

private:
    void aggiornaTotale();
    void salva();

    QStringList m_chiavi;
    QList<BvCampo*> m_campi;
    std::function<QString(const QString&)> m_nomeConto;
    BvLabel* m_totale;
    BvLabel* m_messaggio;
    std::optional<SaldiConti> m_risultato;
};
