#pragma once

#include "core/models/cliente_anagrafica.h"
#include "core/models/cliente_fattura.h"
#include "core/models/company_result.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class BvBottoneTenue;
class QLineEdit;
class QVBoxLayout;

// The customer card of the editor: the fields, "Da anagrafica", and under the
// name the panel of saved clients and register results. Every edit hands the
// whole customer back; the editor's state owns it and sets it again here.
class ClienteCard : public QWidget
{
    Q_OBJECT
public:
    struct Azioni
    {
        std::function<void(const ClienteFattura&)> onCliente; // any field typed
        std::function<void(const QString&)> onDenominazione;  // the name field typed
        std::function<void()> onDaAnagrafica;
        std::function<void(const ClienteAnagrafica&)> onSuggerimento;
        // What is wrong with the recipient code as it stands, checked when its field is left.
        std::function<std::optional<QString>(const ClienteFattura&)> erroreCodice;
    };

    explicit ClienteCard(Azioni azioni, QWidget* parent = nullptr);

    // Fills the fields without counting as typing (no suggestion search starts).
    void setCliente(const ClienteFattura& cliente);
    ClienteFattura cliente() const;
    void mostraSuggerimenti(const QList<ClienteAnagrafica>& salvati, const QList<CompanyResult>& registro,
                            bool cercando);
    void setAbilitato(bool on);
    // The refusal under the recipient code's field; empty clears it.
    void setErroreCodice(const QString& testo);

    QLineEdit* denominazione() const { return m_denominazione; }
    QLineEdit* campo(const QString& nome) const;
    BvBottoneTenue* daAnagrafica() const { return m_daAnagrafica; }
    QWidget* pannello() const { return m_pannello; }
    // The tappable lines of the panel, saved clients first.
    QList<QWidget*> lineeSuggerimento() const { return m_linee; }
    bool cercaInCorso() const { return m_cerca != nullptr; }

private:
    QWidget* rigaSugg(const QString& titolo, const QString& sottotitolo, const QString& tag, const QColor& accento,
                      ClienteAnagrafica cliente);
    void letto();
    void controllaCodice();

    Azioni m_azioni;
    QString m_nazione = QStringLiteral("IT");
    BvBottoneTenue* m_daAnagrafica;
    QLineEdit* m_denominazione;
    QLineEdit* m_piva;
    QLineEdit* m_cf;
    QLineEdit* m_indirizzo;
    QLineEdit* m_cap;
    QLineEdit* m_comune;
    QLineEdit* m_provincia;
    QLineEdit* m_codiceDestinatario;
    QLineEdit* m_pec;
    QWidget* m_pannello;
    QVBoxLayout* m_righePannello;
    QList<QWidget*> m_linee;
    QWidget* m_cerca = nullptr;
};
