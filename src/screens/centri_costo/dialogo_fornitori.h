#pragma once

#include "core/contabilita/centro_costo.h"
#include "widgets/bv_dialog.h"

#include <QHash>
#include <QList>
#include <QCoroTask>

// The suppliers the memory knows, with the centre their invoices go to: it can
// be changed or forgotten. It tells whether anything changed.
class DialogoFornitori : public BvDialog
{
    Q_OBJECT
public:
    DialogoFornitori(QWidget* contesto, QHash<QString, QString> fornitori, QHash<QString, QString> nomi,
                     QList<CentroCosto> catalogo);
    bool cambiato() const { return m_cambiato; }
    // Its stored name, else the key made readable ("piva:" as "P.IVA ", "nome:" dropped).
    static QString nomeFornitore(const QString& chiave, const QHash<QString, QString>& nomi);

private:
    QWidget* riga(const QString& chiave);
    QCoro::Task<> cambia(QString chiave, QString centroId);
    QCoro::Task<> dimentica(QString chiave);

    QHash<QString, QString> m_mappa;
    QHash<QString, QString> m_nomi;
    QList<CentroCosto> m_catalogo;
    bool m_cambiato = false;
};
