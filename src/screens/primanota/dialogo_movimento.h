#pragma once

#include "core/contabilita/movimento_prima_nota.h"
#include "core/models/conto_pagamento.h"
#include "widgets/bv_dialog.h"

#include <QDateTime>
#include <QList>
#include <QCoroTask>

#include <optional>

class BvCampo;
class BvLabel;
class BvScelta;
class BvSegmenti;
class QPushButton;

// Adds, edits or deletes one movement typed by hand. It ends with kCambiato
// after a save or a deletion; a failure stays in the dialog with the fields.
class DialogoMovimento : public BvDialog
{
    Q_OBJECT
public:
    static constexpr int kCambiato = 1;

    DialogoMovimento(QWidget* context, std::optional<MovimentoPrimaNota> movimento, QList<ContoPagamento> conti);
    QString messaggio() const;

private:
    QCoro::Task<> caricaCentri();
    QCoro::Task<> scegliData();
    QCoro::Task<> salva();
    QCoro::Task<> elimina();
    void setOccupato(bool occupato);
    void mostraData();

    std::optional<MovimentoPrimaNota> m_originale;
    QDateTime m_data;
    bool m_entrata = false;
    QString m_conto;
    std::optional<QString> m_centro;
    bool m_occupato = false;

    BvSegmenti* m_direzione;
    BvCampo* m_descrizione;
    BvCampo* m_importo;
    QPushButton* m_bottoneData;
    BvScelta* m_sceltaConto;
    BvScelta* m_sceltaCentro;
    BvCampo* m_nota;
    BvLabel* m_messaggio;
    QPushButton* m_elimina = nullptr;
    QPushButton* m_annulla;
    QPushButton* m_salva;
};
