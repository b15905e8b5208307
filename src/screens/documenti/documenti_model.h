#pragma once

#include "core/value.h"

#include <QAbstractListModel>
#include <QList>

#include <optional>

// The documents of one list as their cards show them, in the stream's order.
class DocumentiModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Ruolo
    {
        RuoloRigaData = Qt::UserRole + 1, // date and " · convertito"
        RuoloTotale,                      // two-decimal euro
        RuoloId,
        RuoloEvidenziato // bool: the document shown in the right-hand pane
    };

    explicit DocumentiModel(QObject* parent = nullptr);

    void setDocumenti(const QList<ValueMap>& documenti);
    // The id of the document shown in the pane; none tints no card.
    void setEvidenziato(const std::optional<QString>& id);

    const ValueMap& documento(int riga) const { return m_documenti[riga].doc; }
    const QList<ValueMap>& documenti() const { return m_mappe; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct Riga
    {
        ValueMap doc;
        QString id;
        QString titolo;
        QString data;
        QString totale;
    };

    QList<Riga> m_documenti;
    QList<ValueMap> m_mappe;
    std::optional<QString> m_evidenziato;
};
