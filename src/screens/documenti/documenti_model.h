#pragma once

#include "core/value.h"
#include "widgets/bv_modello_lista.h"

#include <QList>

#include <optional>

// The documents of one list as their cards show them, in the stream's order.
class DocumentiModel : public BvModelloLista
{
    Q_OBJECT
public:
    enum Ruolo {
        RuoloRigaData = Qt::UserRole + 1, // date and " · convertito"
        RuoloTotale,                      // two-decimal euro
        RuoloEvidenziato = RuoloSelezionato
    };

    explicit DocumentiModel(QObject* parent = nullptr);

    void setDocumenti(const QList<ValueMap>& documenti);
    // The record of the same id as `documento` read again: its card shows it, the order stays.
    void aggiornaDocumento(const ValueMap& documento);
    // The id of the document shown in the pane; none tints no card.
    void setEvidenziato(const std::optional<QString>& id) { setSelezionato(id.value_or(QString())); }

    const ValueMap& documento(int riga) const { return m_documenti[sorgente(riga)].doc; }
    const QList<ValueMap>& documenti() const { return m_mappe; }

protected:
    QVariant dato(int sorgente, int role) const override;

private:
    struct Riga
    {
        ValueMap doc;
        QString id;
        QString titolo;
        QString data;
        QString totale;
    };
    static Riga riga(const ValueMap& documento);

    QList<Riga> m_documenti;
    QList<ValueMap> m_mappe;
};
