#pragma once

#include "core/contabilita/voce_da_classificare.h"
#include "widgets/bv_dialog.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QCoroTask>

#include <optional>

class QPushButton;
class QVBoxLayout;

// After the shell's first frame: the items that arrived since the last look
// without a cost centre, each with its proposal, attributed in one step. The
// last look moves to now once the prompt has been shown, whatever the answer.
QCoro::Task<> mostraAvvisoVociNuove(QWidget* contesto);

class AvvisoVociNuove : public BvDialog
{
    Q_OBJECT
public:
    AvvisoVociNuove(QWidget* contesto, QList<VoceDaClassificare> voci, QList<CentroCosto> catalogo);
    int conProposta() const;
    QPushButton* bottoneAssegna() const { return m_assegna; }

protected:
    QRect panelGeometry() const override;

private:
    void righe();
    QWidget* riga(const VoceDaClassificare& voce);
    void aggiorna();
    QCoro::Task<> assegna();
    QCoro::Task<> ricarica();

    QList<VoceDaClassificare> m_voci;
    QList<CentroCosto> m_catalogo;
    QHash<QString, std::optional<QString>> m_scelte;
    QSet<QString> m_toccate;
    bool m_salvataggio = false;
    QVBoxLayout* m_elenco;
    QPushButton* m_piuTardi;
    QPushButton* m_assegna;
};
