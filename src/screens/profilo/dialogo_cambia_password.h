#pragma once

#include "widgets/bv_dialog.h"

#include <QCoroTask>
#include <exception>
#include <optional>

class BvCampo;
class BvLabel;
class QPushButton;

// Changes the password with the current one, or sends a reset link by e-mail.
// `risposta` holds the new password once the change succeeded.
class DialogoCambiaPassword : public BvDialog
{
    Q_OBJECT
public:
    explicit DialogoCambiaPassword(QWidget* context);

    // Shows the dialog and gives the new password, or nothing.
    static QCoro::Task<std::optional<QString>> chiedi(QWidget* context);

    QCoro::Task<> salva();
    QCoro::Task<> linkPerEmail();
    static QString messaggio(const std::exception& e);

    const std::optional<QString>& risposta() const { return m_risposta; }
    std::optional<QString> errore() const { return m_errore; }
    bool salvando() const { return m_salvando; }
    BvCampo* campoAttuale() const { return m_attuale; }
    BvCampo* campoNuova() const { return m_nuova; }
    BvCampo* campoRipeti() const { return m_ripeti; }
    QPushButton* pulsanteCambia() const { return m_cambia; }
    QPushButton* pulsanteAnnulla() const { return m_annulla; }
    QPushButton* pulsanteLink() const { return m_link; }

private:
    void aggiorna();

    std::optional<QString> m_risposta;
    std::optional<QString> m_errore;
    bool m_salvando = false;
    BvCampo* m_attuale;
    BvCampo* m_nuova;
    BvCampo* m_ripeti;
    BvLabel* m_testoErrore;
    QPushButton* m_link;
    QPushButton* m_annulla = nullptr;
    QPushButton* m_cambia = nullptr;
};
