#pragma once

#include "widgets/glass_background.h"

#include <QPointer>
#include <QCoroTask>
#include <exception>
#include <optional>

class BvCampo;
class BvLabel;
class BvSpinner;
class QLineEdit;
class QPushButton;

// Sign in, create an account, or ask for a password-reset e-mail. It checks
// nothing itself: what was typed goes to the backend, and the backend's codes
// come back as Italian messages. It never navigates: the session's new user
// id makes the root gate replace it.
class DesktopRestLogin : public GlassBackground
{
    Q_OBJECT
public:
    enum class Modo { Accesso, Registrazione };

    explicit DesktopRestLogin(QWidget* parent = nullptr);

    Modo modo() const { return m_modo; }
    bool occupato() const { return m_occupato; }
    std::optional<QString> errore() const { return m_errore; }

    BvCampo* nome() const { return m_nome; }
    BvCampo* email() const { return m_email; }
    BvCampo* password() const { return m_password; }
    QPushButton* principale() const { return m_principale; }
    QPushButton* dimenticata() const { return m_dimenticata; }
    QPushButton* cambiaModo() const { return m_cambiaModo; }
    QString sottotitolo() const;

    // The message for a failed submission.
    static QString messaggio(const std::exception& errore);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> invia();
    // Enter in `campo`: the next empty field, or the submission.
    void invioDa(BvCampo* campo);
    QLineEdit* primoCampo() const;
    QCoro::Task<> passwordDimenticata();
    void alternaModo();
    void setOccupato(bool occupato);
    void setErrore(std::optional<QString> errore);
    void aggiornaModo();

    Modo m_modo = Modo::Accesso;
    bool m_occupato = false;
    std::optional<QString> m_errore;

    BvLabel* m_sottotitolo;
    BvCampo* m_nome;
    BvCampo* m_email;
    BvCampo* m_password;
    BvLabel* m_erroreLabel;
    QPushButton* m_principale;
    BvSpinner* m_spinner;
    QPushButton* m_dimenticata;
    QPushButton* m_cambiaModo;
};
