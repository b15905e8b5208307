#pragma once

#include "core/models/scadenza_fattura.h"

#include <QAbstractListModel>
#include <QDate>
#include <QList>
#include <QString>

// The rows of the schedule's list: the open invoices, the "all settled" line
// when none is open, the button that shows the settled ones, and those.
class ScadenzeModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum class Tipo { Scadenza, TuttoSaldato, MostraPagate };
    struct Riga
    {
        Tipo tipo = Tipo::Scadenza;
        ScadenzaFattura s;
        QString testo; // the line or the button's label
    };

    explicit ScadenzeModel(QObject* parent = nullptr);

    void imposta(QList<Riga> righe, bool emesse, const QDate& oggi);
    const Riga& riga(int row) const { return m_righe.at(row); }
    // The row of an invoice, or -1.
    int rigaDi(const QString& id) const;
    bool emesse() const { return m_emesse; }
    QDate oggi() const { return m_oggi; }
    QString selezionata() const { return m_selezionata; }
    void setSelezionata(const QString& id);
    bool mostraPagate() const { return m_mostraPagate; }
    void setMostraPagate(bool mostra) { m_mostraPagate = mostra; }
    bool soloIcone() const { return m_soloIcone; }
    void setSoloIcone(bool solo) { m_soloIcone = solo; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<Riga> m_righe;
    bool m_emesse = true;
    bool m_mostraPagate = false;
    bool m_soloIcone = false;
    QDate m_oggi;
    QString m_selezionata;
};
