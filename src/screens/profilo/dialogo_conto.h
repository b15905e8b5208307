/*
 * Declares the dialog that edits one payment account and hands its values back through getters.
 * The account type and the IBAN error are plain members returned as stored, and the widget
 * accessors expose the dialog's own controls. The private aggiorna() is its single refresh hook.
 */
#pragma once

#include "core/models/conto_pagamento.h"
#include "widgets/bv_dialog.h"

class BvCampo;
class BvLabel;
class BvScelta;
class QPushButton;

// Adds or edits one receiving account. It ends with kSalva, kElimina or no answer.
class DialogoConto : public BvDialog
{
    Q_OBJECT
public:
    static constexpr int kSalva = 1;
    static constexpr int kElimina = 2;

    // `intestatarioPredefinito` is the holder offered for a new account.
    DialogoConto(QWidget* context, const std::optional<ContoPagamento>& conto, const QString& intestatarioPredefinito);

    QString nome() const;
    QString intestatario() const;
    QString iban() const;
    QString ultime4() const;
    TipoConto tipo() const { return m_tipo; }
    // Returns the stored result without checking the IBAN again; nullopt means that no error is
    // recorded.
    std::optional<QString> erroreIban() const { return m_erroreIban; }

    BvScelta* sceltaTipo() const { return m_sceltaTipo; }
    BvCampo* campoNome() const { return m_nome; }
    BvCampo* campoIntestatario() const { return m_intestatario; }
    BvCampo* campoIban() const { return m_iban; }
    BvCampo* campoUltime4() const { return m_ultime4; }
    QPushButton* pulsanteSalva() const { return m_salva; }
    QPushButton* pulsanteElimina() const { return m_elimina; }

private:
    void aggiorna();

    TipoConto m_tipo = TipoConto::iban;
    std::optional<QString> m_erroreIban;
    // Pointers without an initialiser have no defined value until the constructor assigns them,
    // and the accessors return them unchecked.
    BvScelta* m_sceltaTipo;
    BvCampo* m_nome;
    BvCampo* m_intestatario;
    BvCampo* m_iban;
    BvLabel* m_notaIban;
    BvLabel* m_errore;
    QWidget* m_carta;
    BvCampo* m_ultime4;
    QPushButton* m_salva = nullptr;
    QPushButton* m_elimina = nullptr;
};
