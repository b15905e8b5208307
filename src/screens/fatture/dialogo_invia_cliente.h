#pragma once

#include "core/models/payload_fattura.h"
#include "widgets/bv_dialog.h"

#include <QCoroTask>
#include <QString>
#include <optional>

class BvLabel;
class BvRiquadro;
class QLineEdit;
class QPushButton;

// "Invia al cliente": the customer's address, prefilled and editable, with a
// warning while it is a certified-mail (PEC) address. Only the send button
// answers; "Annulla", Escape and a tap outside end it with nothing.
class DialogoInviaCliente : public BvDialog
{
    Q_OBJECT
public:
    DialogoInviaCliente(QWidget* context, const QString& proposto, bool fiscale);

    // The field's text when the user pressed the send button, else nothing.
    static QCoro::Task<std::optional<QString>> chiedi(QWidget* context, QString proposto, bool fiscale);

    QLineEdit* campo() const { return m_campo; }
    BvRiquadro* avvisoPec() const { return m_avviso; }
    BvLabel* errore() const { return m_errore; }
    QPushButton* pulsanteInvia() const { return m_invia; }
    QPushButton* pulsanteAnnulla() const { return m_annulla; }

    static QString testoAvvisoPec(bool fiscale);

private:
    void aggiorna();

    QLineEdit* m_campo;
    BvLabel* m_errore;
    BvRiquadro* m_avviso;
    QPushButton* m_annulla;
    QPushButton* m_invia;
};

// The courtesy copy of a document for its customer, from any screen: e-mailed
// for the accounts on the e-mail allow-list (after "Invia al cliente"), saved as
// a PDF for every other account. Reports its outcome as snack messages over the
// window of `context` and never throws.
QCoro::Task<> inviaEmailCortesia(QWidget* context, PayloadFattura payload, QString titolo, bool fiscale = true,
                                 QString linkFirma = {}, QString stato = {}, bool trasmessa = true);
