#pragma once

#include "core/models/profilo_fiscale.h"

#include <QCoroTask>
#include <QWidget>

class BvStatoPagina;
class AttivitaCard;
class EmittenteCard;
class FormProfiloFiscale;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The profile and settings destination: the fiscal profile with the issuer
// and activity cards, the tools, the app-lock and AI switches and the account
// actions. The profile is written only by "SALVA PROFILO".
class ProfiloScreen : public QWidget
{
    Q_OBJECT
public:
    enum class Stato { Caricamento, Errore, Pronto };

    explicit ProfiloScreen(QWidget* parent = nullptr);

    QCoro::Task<> salva();
    QCoro::Task<> caricaVisura();
    QCoro::Task<> generaReport();
    // Reads the profile (again, after a failure).
    QCoro::Task<> carica();

    // Something differs from the profile as loaded or last saved; the shell asks before leaving.
    Q_INVOKABLE bool modificheNonSalvate() const;
    // For tests: the page's state and its parts.
    BvStatoPagina* statoPagina() const { return m_pagina; }
    Stato stato() const;
    // The issuer's address field, which the shell's tests type into.
    QLineEdit* campoIndirizzo() const;
    FormProfiloFiscale* form() const { return m_form; }
    EmittenteCard* cardEmittente() const { return m_emittente; }
    AttivitaCard* cardAttivita() const { return m_attivita; }
    bool salvando() const { return m_salvando; }
    bool leggendoVisura() const { return m_leggeVisura; }
    bool preparandoReport() const { return m_report; }

private:
    void costruisci(QWidget* column);
    QWidget* strumenti();
    void aggiornaStrumenti();
    void riempi(const ProfiloFiscale& p);
    // The form filled from `p` (or left at its defaults) and shown.
    void mostraProfilo(const std::optional<ProfiloFiscale>& p);
    // The profile the form and the cards make, with `coefficiente` as given.
    ProfiloFiscale profiloCorrente(double coefficiente) const;
    void impostaNome(const QString& nome);
    void aggiorna();
    QCoro::Task<> attendiCaricamento(int generazione);

    bool m_pronto = false;
    int m_generazione = 0;
    bool m_salvando = false;
    bool m_leggeVisura = false;
    bool m_report = false;
    std::optional<ProfiloFiscale> m_base; // what leaving without saving would lose changes against

    BvStatoPagina* m_pagina = nullptr;
    QVBoxLayout* m_colonna = nullptr;
    QWidget* m_strumenti = nullptr;
    FormProfiloFiscale* m_form = nullptr;
    EmittenteCard* m_emittente = nullptr;
    AttivitaCard* m_attivita = nullptr;
    QPushButton* m_salva = nullptr;
};
