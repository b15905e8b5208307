#pragma once

#include "core/models/company_result.h"
#include "core/models/profilo_in_modifica.h"

#include <QCoroTask>
#include <QWidget>

class BvLabel;
class QLineEdit;
class QPushButton;
class RicercaPerPiva;

// The issuer card of the profile: the data every invoice carries as its
// issuer, filled by hand or from the business register through the VAT
// number typed in the profile card, and what is still missing to invoice.
class EmittenteCard : public QWidget
{
    Q_OBJECT
public:
    explicit EmittenteCard(QWidget* parent = nullptr);

    // The issuer fields from `stato`, and back into it.
    void riempi(const ProfiloInModifica& stato);
    void applica(ProfiloInModifica& stato) const;
    // The VAT number of the profile card, read only here.
    void setPartitaIva(const QString& piva);
    // The name typed elsewhere (the company block).
    void impostaNome(const QString& nome);

    QStringList mancanti() const;
    // The refusal of a malformed VAT number or tax code, empty when none.
    QString erroreIdentificativi() const;
    bool cercando() const;

    QCoro::Task<> compilaDaPiva();

Q_SIGNALS:
    void nomeScritto(const QString& nome);
    void modificato();

private:
    void aggiorna();
    ProfiloInModifica corrente() const;
    QCoro::Task<> compilaDa(CompanyResult impresa);

    QString m_piva;
    RicercaPerPiva* m_ricerca;
    QPushButton* m_compila;
    QLineEdit* m_nome;
    QLineEdit* m_cf;
    QLineEdit* m_indirizzo;
    QLineEdit* m_cap = nullptr;
    QLineEdit* m_comune = nullptr;
    QLineEdit* m_provincia = nullptr;
    BvLabel* m_erroreId;
    QWidget* m_mancano;
    BvLabel* m_testoMancano = nullptr;
    QWidget* m_pronto;
};
