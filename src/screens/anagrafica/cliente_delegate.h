#pragma once

#include "widgets/bv_card_azioni.h"
#include "widgets/bv_modello_lista.h"

// A client's card in the registry list: avatar with the initial, the name with
// the "FiC" badge for imported clients, the line under it, and either the two
// actions ("Crea fattura", "Elimina") or a chevron when picking a client.
class ClienteDelegate : public BvCardAzioni
{
    Q_OBJECT
public:
    enum Ruolo {
        RuoloSottotitolo = Qt::UserRole + 1,
        RuoloFic, // bool: imported from Fatture in Cloud
        RuoloSelezionato = BvModelloLista::RuoloSelezionato
    };
    enum class Zona { Card, CreaFattura, Elimina };

    static constexpr int kAltezza = 72;

    explicit ClienteDelegate(bool scegli, QObject* parent = nullptr);
    // Where a point of a row falls.
    Zona zonaIn(const QRect& riga, const QPoint& punto) const { return Zona(zonaAzione(riga, punto)); }
    QRect rectAzione(const QRect& riga, Zona zona) const { return BvCardAzioni::rectAzione(riga, int(zona)); }
    static QString iniziale(const QString& nome);

protected:
    void paintContenuto(QPainter& p, const QRect& card, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
};
