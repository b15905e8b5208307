/*
 * Declares the billing page, whose three coroutines load it, save it and edit one receiving
 * account. The form works on members: the chosen method and terms as strings, the accounts as a
 * list, each with an initial value of its own. The callback given at construction decides what
 * follows. ProfiloSetupScreen passes one that pops this page from the navigator and then waits for
 * the page to be destroyed before it goes on.
 */
#pragma once

#include "core/models/conto_pagamento.h"
#include "widgets/glass_background.h"

#include <QCoroTask>
#include <functional>

class BvLabel;
class BvScelta;
class BvStatoPagina;
class LogoAziendaleCard;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The billing data: beneficiary, default method and terms, the receiving
// accounts, and the company logo. With `alTermine` (the guided visits) it
// offers "Salta per ora" and hands over after a save.
class ProfiloFatturazioneScreen : public GlassBackground
{
    Q_OBJECT
public:
    explicit ProfiloFatturazioneScreen(std::function<void()> alTermine = {}, QWidget* parent = nullptr);

    QCoro::Task<> carica();
    QCoro::Task<> salva();
    // The optional lets one call serve two cases: an account to work on, or none.
    QCoro::Task<> modificaConto(std::optional<ContoPagamento> conto);

    // For tests and screenshots.
    bool caricato() const { return m_caricato; }
    bool salvando() const { return m_salvando; }
    QString metodo() const { return m_metodo; }
    QString termine() const { return m_termine; }
    const QList<ContoPagamento>& contiInModifica() const { return m_conti; }
    QLineEdit* campoBeneficiario() const { return m_beneficiario; }
    BvScelta* sceltaMetodo() const { return m_sceltaMetodo; }
    BvScelta* sceltaTermine() const { return m_sceltaTermine; }
    QPushButton* pulsanteSalva() const { return m_salvaBtn; }
    QPushButton* pulsanteSalta() const { return m_salta; }
    QPushButton* pulsanteAggiungi() const { return m_aggiungi; }
    BvStatoPagina* statoPagina() const { return m_pagina; }
    QPushButton* pulsanteSaltaErrore() const { return m_saltaErrore; }
    // The accessors hand out pointers that the page keeps; the widget members start null.
    QWidget* rigaConto(int indice) const;
    LogoAziendaleCard* cardLogo() const { return m_logo; }
    QWidget* pulsanteIndietro() const { return m_indietro; }

private:
    void contenuto(QWidget* column);
    QWidget* _sezioneConti();
    void mostraConti();
    void mostraStato();
    bool sopraUnaPagina() const;

    std::function<void()> m_alTermine;
    // Method and terms hold these values from construction, before carica() has read anything.
    QString m_metodo = QStringLiteral("MP05");
    QString m_termine = QStringLiteral("immediata");
    bool m_caricato = false;
    bool m_salvando = false;
    // Empty means no read error is held, which an empty string could not tell apart from an error
    // without text.
    std::optional<QString> m_erroreLettura;
    QList<ContoPagamento> m_conti;

    BvStatoPagina* m_pagina = nullptr;
    QPushButton* m_saltaErrore = nullptr;
    QWidget* m_indietro = nullptr;
    QLineEdit* m_beneficiario = nullptr;
    BvScelta* m_sceltaMetodo = nullptr;
    BvScelta* m_sceltaTermine = nullptr;
    LogoAziendaleCard* m_logo = nullptr;
    QVBoxLayout* m_listaConti = nullptr;
    QList<QWidget*> m_righe;
    QPushButton* m_aggiungi = nullptr;
    QPushButton* m_salvaBtn = nullptr;
    QPushButton* m_salta = nullptr;
};
