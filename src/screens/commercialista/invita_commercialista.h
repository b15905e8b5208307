/*
 * Declares the page's two forms, each with its fields, error label, button, spinner and busy flag.
 * The constructor builds both, after which the accessors return widgets the page still owns.
 */
#pragma once

#include "services/commercialista/collegamento_commercialista.h"

#include <QWidget>

class BvCampo;
class BvLabel;
class BvSpinner;
class QPushButton;
class QVBoxLayout;

// Inviting one's accountant, accepting a client's invitation, and the closed chats.
class InvitaCommercialista : public QWidget
{
    Q_OBJECT
public:
    // An empty list leaves the archive section out altogether.
    explicit InvitaCommercialista(QList<ChatArchiviata> archivio, QWidget* parent = nullptr);

    BvCampo* nome() const { return m_nome; }
    BvCampo* email() const { return m_email; }
    BvCampo* telefono() const { return m_telefono; }
    BvCampo* codice() const { return m_codice; }
    QPushButton* genera() const { return m_genera; }
    QPushButton* accetta() const { return m_accetta; }
    QString erroreInvito() const;
    QString erroreAccettazione() const;

private:
    QWidget* cardInvito();
    QWidget* cardAccettazione();
    QWidget* archivio(const QList<ChatArchiviata>& chat);
    void generaInvito();
    void mostraInvito(const QString& token, const QString& link);
    void accettaInvito();
    void condividi(const QString& token, const QString& link);

    QVBoxLayout* m_colonna;
    // Hidden, not deleted, once an invitation is ready.
    QWidget* m_cardInvito = nullptr;
    BvCampo* m_nome = nullptr;
    BvCampo* m_email = nullptr;
    BvCampo* m_telefono = nullptr;
    BvLabel* m_errInvito = nullptr;
    QPushButton* m_genera = nullptr;
    // Set by conSpinner through a reference while the card is built.
    BvSpinner* m_generaSpinner = nullptr;
    BvCampo* m_codice = nullptr;
    BvLabel* m_errAccetta = nullptr;
    QPushButton* m_accetta = nullptr;
    BvSpinner* m_accettaSpinner = nullptr;
    // True from an accepted click until the call's coroutine resumes; further requests are ignored
    // meanwhile.
    bool m_generando = false;
    bool m_accettando = false;
};
