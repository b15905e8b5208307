#pragma once

#include "core/errors.h"
#include "core/models/profilo_fiscale.h"
#include "core/models/profilo_in_modifica.h"
#include "widgets/glass_background.h"

#include <QCoroTask>
#include <functional>

class BvLabel;
class FormProfiloFiscale;
class QLineEdit;
class QPushButton;

// The activity group has no coefficient in the current rates.
class CoefficienteIgnoto : public BrivanaError
{
public:
    explicit CoefficienteIgnoto(const QString& chiave);
    QString chiave() const { return m_chiave; }
    QString typeName() const override { return QStringLiteral("CoefficienteIgnoto"); }
    QString toString() const override { return message(); }

private:
    QString m_chiave;
};

// The first-run wizard: regime and what the tax estimates need, the issuer
// data (filled from the VAT number when the register knows it), then the
// billing step; at the end it hands over to the gate through `alTermine`.
class ProfiloSetupScreen : public GlassBackground
{
    Q_OBJECT
public:
    explicit ProfiloSetupScreen(std::function<void()> alTermine, QWidget* parent = nullptr);

    QCoro::Task<> salvaEProsegui();
    QCoro::Task<> riempiDaPiva();
    ProfiloFiscale costruisciProfilo() const;

    // For tests and screenshots.
    bool salvando() const { return m_salvando; }
    bool cercando() const { return m_cercando; }
    bool bloccoFatturazioneAperto() const;
    std::optional<QString> messaggioRicerca() const { return m_messaggio; }
    FormProfiloFiscale* form() const { return m_form; }
    QPushButton* pulsanteContinua() const { return m_continua; }
    // The refusal under the VAT number, empty when none.
    QString erroreIdentificativi() const;

private:
    QWidget* _buildDati();
    QWidget* _bloccoFatturazione();
    QWidget* _campiDatiFattura();
    QCoro::Task<> _passoFatturazione();
    QCoro::Task<> salvaUnaVolta();
    void aggiorna();
    void impostaNome(const QString& testo);
    void mostraErrore(const std::optional<QString>& testo);
    bool controllaPiva();
    // The editing state with the issuer fields as typed.
    ProfiloInModifica statoCorrente() const;

    std::function<void()> m_alTermine;

    bool m_salvando = false;
    bool m_cercando = false;
    bool m_apertoDaUtente = false;
    QString m_ultimaPiva;
    std::optional<QString> m_messaggio;
    // Only the register lookup sets it.
    QString m_codiceFiscale;

    FormProfiloFiscale* m_form = nullptr;
    QWidget* m_testataFatt = nullptr;
    BvLabel* m_sottotitoloFatt = nullptr;
    QWidget* m_frecciaFatt = nullptr;
    QWidget* m_campiFatt = nullptr;
    QLineEdit* m_piva = nullptr;
    BvLabel* m_erroreId = nullptr;
    QWidget* m_bloccoNomeFatt = nullptr;
    QLineEdit* m_nomeFattura = nullptr;
    QLineEdit* m_indirizzo = nullptr;
    QLineEdit* m_cap = nullptr;
    QLineEdit* m_comune = nullptr;
    QLineEdit* m_provincia = nullptr;
    QWidget* m_rigaRicerca = nullptr;
    BvLabel* m_testoMessaggio = nullptr;
    QPushButton* m_continua = nullptr;
    QPushButton* m_esci = nullptr;
    QWidget* m_errore = nullptr;
    BvLabel* m_testoErrore = nullptr;
    QPushButton* m_riprova = nullptr;
};
