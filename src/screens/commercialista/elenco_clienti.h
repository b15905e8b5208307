/*
 * Declares a widget that keeps its own copy of the paired clients beside three hashes keyed by
 * string, for the rows, menus and spinners. Opening and removing are private, so outside code sees
 * just the pane and the rows.
 */
#pragma once

#include "services/commercialista/collegamento_commercialista.h"

#include <QHash>
#include <QWidget>

class AdaptiveTwoPane;
class BvTappable;

// The accountant's clients; with room, the chosen client's chat beside the list.
class ElencoClienti : public QWidget
{
    Q_OBJECT
public:
    explicit ElencoClienti(QList<ClienteAbbinato> clienti, QWidget* parent = nullptr);

    AdaptiveTwoPane* riquadri() const { return m_riquadri; }
    QList<BvTappable*> voci() const;

private:
    void apri(const ClienteAbbinato& cliente);
    void rimuovi(const ClienteAbbinato& cliente);
    void aggiornaSelezione();

    QList<ClienteAbbinato> m_clienti;
    AdaptiveTwoPane* m_riquadri;
    QString m_scelto;
    QHash<QString, BvTappable*> m_voci;
    QHash<QString, QWidget*> m_menu;
    QHash<QString, QWidget*> m_spinner;
};
