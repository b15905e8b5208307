/*
 * Holds the declaration of the profile and settings screen. Choices sit in the editing-state
 * members, while typed text stays in the line edits; riempi() takes a profile in and
 * profiloCorrente() makes one from both. Reading, saving, lookups and dialogs are coroutines, with
 * a busy flag for several of them that the test accessors expose. m_base is the reference against
 * which unsaved changes are judged, so it has to move along with each load and successful save.
 */
#pragma once

#include "core/catalogs/ateco_search.h"
#include "core/catalogs/oggetto_sociale.h"
#include "core/models/cassa_professionale.h"
#include "core/models/profilo_fiscale.h"

#include <QCoroTask>
#include <QSet>
#include <QWidget>

// Only pointers to these types appear below, so declarations are enough here. Code that calls a
// method on a widget returned by an accessor has to include that widget's own header.
class BvLabel;
class BvScelta;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;
class RigaInterruttore;
class TessereScelta;
class BvInterruttore;

// The profile and settings destination: the fiscal profile with the issuer
// and activity cards, the tools, the app-lock and AI switches and the account
// actions. The profile is written only by "SALVA PROFILO".
class ProfiloScreen : public QWidget
{
    Q_OBJECT
public:
    // The three values pair with the three widgets kept for the stack: m_attesa, m_paginaErrore
    // and m_modulo.
    enum class Stato { Caricamento, Errore, Pronto };

    // The usual Qt ownership applies: with a parent the screen is deleted by it, without one the
    // creator has to delete it.
    explicit ProfiloScreen(QWidget* parent = nullptr);

    // A QCoro task starts running when it is called and returns at its first suspension, so a flag
    // raised before that point is already visible to the caller. The coroutine works on this
    // object, which must still exist whenever it resumes.
    QCoro::Task<> _save();
    void _onSearch(const QString& testo);
    // The entry comes by reference. If it is an element of m_voci, clearing or replacing that list
    // ends its life, so whatever is needed from it has to be copied first.
    void _pickVoce(const AtecoVoce& voce);
    // Takes both values because the enum alone cannot tell one professional fund from another; the
    // id is empty when no fund applies.
    QString _cassaLabel(CassaInps cassa, const std::optional<QString>& fondoId) const;
    // No numeric member stands beside m_altriRedditi, so the figure has to come from the field's
    // text at each call.
    double _altriRedditiVal() const;
    QCoro::Task<> _compilaDaPiva();
    QCoro::Task<> _caricaVisura();
    QCoro::Task<> _attivitaDaVisura();
    // The arguments are taken by value because the coroutine can outlive the caller's variables:
    // the copies live in its frame across every suspension. Turning them into references would
    // leave them dangling after the first wait.
    QCoro::Task<> _proponiAttivita(DeduzioneOggettoSociale deduzione, QString fonte, bool daDocumento = false,
                                   std::optional<QString> descrizione = std::nullopt);
    // Has the same parameters and defaults as _proponiAttivita(), so one can pass its arguments on
    // to the other unchanged; they are by value for the same reason.
    QCoro::Task<> _dialogNessunaAttivita(DeduzioneOggettoSociale deduzione, QString fonte, bool daDocumento = false,
                                         std::optional<QString> descrizione = std::nullopt);
    QCoro::Task<> _cambiaPassword();
    QCoro::Task<> _eliminaAccount();
    QCoro::Task<> _generaReport();
    // Reads the profile (again, after a failure).
    QCoro::Task<> carica();

    // For tests and screenshots.
    Stato stato() const { return m_stato; }
    bool salvando() const { return m_salvando; }
    bool cercandoPiva() const { return m_cercaPiva; }
    bool leggendoVisura() const { return m_leggeVisura; }
    bool cercandoRegistro() const { return m_cercaRegistro; }
    bool preparandoReport() const { return m_report; }
    const QSet<QString>& attivitaSegnate() const { return m_segnate; }
    // No member stores this list, so it is worked out for each call and the caller gets its own
    // copy.
    QStringList mancanti() const;
    // The refusal of a malformed VAT number or tax code shown in the issuer card, empty when none.
    QString erroreIdentificativi() const;
    // Something differs from the profile as loaded or last saved; the shell asks before leaving.
    Q_INVOKABLE bool modificheNonSalvate() const;
    QWidget* paginaErrore() const { return m_paginaErrore; }
    QPushButton* pulsanteRiprova() const { return m_riprova; }
    QPushButton* pulsanteSalva() const { return m_salvaBtn; }
    QPushButton* pulsanteCompila() const { return m_compila; }
    QPushButton* pulsanteVisura() const { return m_visuraBtn; }
    QPushButton* pulsanteRegistro() const { return m_registroBtn; }
    QPushButton* pulsanteCambiaPassword() const { return m_cambiaPwd; }
    QPushButton* pulsanteEsci() const { return m_esci; }
    QPushButton* pulsanteElimina() const { return m_elimina; }
    QPushButton* pulsanteTutorial() const { return m_tutorial; }
    TessereScelta* tipi() const { return m_tipi; }
    TessereScelta* periodi() const { return m_periodi; }
    BvScelta* sceltaAttivita() const { return m_attivita; }
    BvScelta* sceltaCassa() const { return m_cassaScelta; }
    // The drop-down belongs to the fund it was built for, so ask for it again after the fund
    // changes instead of keeping the pointer.
    BvScelta* sceltaAliquota() const { return m_aliquota; }
    BvScelta* sceltaForma() const { return m_forma; }
    QLineEdit* campoCerca() const { return m_cerca; }
    QLineEdit* campoPiva() const { return m_piva; }
    QLineEdit* campoNomeSocieta() const { return m_nomeSocieta; }
    QLineEdit* campoNome() const { return m_nome; }
    QLineEdit* campoCodiceFiscale() const { return m_cf; }
    QLineEdit* campoIndirizzo() const { return m_indirizzo; }
    QLineEdit* campoCap() const { return m_cap; }
    QLineEdit* campoComune() const { return m_comune; }
    QLineEdit* campoProvincia() const { return m_provincia; }
    QLineEdit* campoAltriRedditi() const { return m_altriRedditi; }
    QWidget* risultati() const { return m_risultati; }
    BvLabel* riepilogo() const { return m_riepilogoTesto; }
    // Tools are looked up by their title, so rewording a title also changes what callers must pass
    // here.
    QWidget* voceStrumento(const QString& titolo) const;
    BvInterruttore* chipAttivita(const QString& id) const;
    BvLabel* infoAttivita() const { return m_infoAttivita; }
    RigaInterruttore* interruttoreAi() const { return m_ai; }
    RigaInterruttore* interruttoreBlocco() const { return m_blocco; }
    RigaInterruttore* interruttoreTutela() const { return m_tutela; }
    RigaInterruttore* interruttoreOpzione() const { return m_opzione; }
    QWidget* campoNascita() const { return m_nascita; }

private:
    // The builders fill the widget pointers declared further down. Those start as null, so an
    // accessor used before its part is built returns null and not a stray address.
    QWidget* costruisci();
    QWidget* cardProfilo();
    QWidget* _tipoSelector();
    QWidget* _periodicitaSelector();
    QWidget* _cardEmittente();
    QWidget* _cardAttivita();
    QWidget* strumenti();
    QWidget* interruttori();
    QWidget* azioniAccount();
    void riempi(const ProfiloFiscale& p);
    // The profile the fields and choices make, with `coefficiente` as given.
    ProfiloFiscale profiloCorrente(double coefficiente) const;
    void mostraStato();
    void aggiorna();
    void aggiornaEmittente();
    void aggiornaAttivita();
    void aggiornaStrumenti();
    void aggiornaAliquote(const std::optional<CassaProfessionale>& fondo);
    void mostraRisultati();
    void impostaNome(const QString& testo);
    QCoro::Task<> scegliNascita();
    QCoro::Task<> apriBiometria();
    QCoro::Task<> apriConsenso();
    QCoro::Task<> cambiaBlocco(bool on);
    QCoro::Task<> cambiaConsenso(bool on);
    // The number is copied into the coroutine, which therefore keeps the generation it was started
    // for even if m_generazione moves on while it waits.
    QCoro::Task<> attendiCaricamento(int generazione);

    // Editing state.
    TipoSoggetto m_tipo = TipoSoggetto::forfettario;
    // These initial values are what the form holds until a profile or the user replaces them, so
    // changing one changes what an untouched form would produce.
    QString m_formaSocietaria = QStringLiteral("SRL");
    // A key, not a rate: the coefficient itself is looked up elsewhere and handed to
    // profiloCorrente() as a number.
    QString m_coeffKey = QStringLiteral("professionisti");
    bool m_startupFlag = false;
    CassaInps m_cassa = CassaInps::gestioneSeparata;
    // Refines m_cassa when that names a professional fund. The two have to change together, or a
    // stale id would stay attached to another kind of contribution.
    std::optional<QString> m_fondoId;
    // An empty optional means that no date was given, which keeps that case apart from an invalid
    // QDate.
    std::optional<QDate> m_dataNascita;
    std::optional<QString> m_aliquotaId;
    bool m_altraTutela = false;
    bool m_riduzione35 = false;
    PeriodicitaIva m_periodicita = PeriodicitaIva::trimestrale;
    bool m_perOpzione = false;
    std::optional<QString> m_codiceAteco;
    // This and m_pec have no line edit among the widgets below, so these members are where the
    // screen keeps them between filling the form and making a profile.
    std::optional<QString> m_codiceDestinatario;
    std::optional<QString> m_pec;
    QSet<QString> m_segnate;

    // Transient state.
    QList<AtecoVoce> m_voci;
    std::optional<QString> m_didascaliaProfessione;
    Stato m_stato = Stato::Caricamento;
    int m_generazione = 0;
    std::optional<QString> m_erroreLettura;
    // Each action has its own flag, so one being busy says nothing about the others and tests can
    // wait for exactly the one they started.
    bool m_salvando = false;
    bool m_leggeVisura = false;
    bool m_cercaPiva = false;
    bool m_cercaRegistro = false;
    bool m_report = false;
    bool m_biometria = false;
    // Starts as a generic word and not as blank text, so a sentence built with it reads properly
    // before a more precise name is set.
    QString m_etichettaBio = QStringLiteral("biometria");
    bool m_lock = false;
    bool m_consenso = false;
    QString m_fondoAliquote; // the fund the rate drop-down was built for
    std::optional<ProfiloFiscale> m_base; // what leaving without saving would lose changes against

    // A stacked layout shows one page at a time and keeps the others alive, so the fields hold
    // their contents while the waiting or error page is in front.
    QStackedLayout* m_stack = nullptr;
    QWidget* m_attesa = nullptr;
    QWidget* m_paginaErrore = nullptr;
    BvLabel* m_testoErrore = nullptr;
    QPushButton* m_riprova = nullptr;
    QWidget* m_modulo = nullptr;
    QVBoxLayout* m_colonna = nullptr;
    QWidget* m_strumenti = nullptr;

    TessereScelta* m_tipi = nullptr;
    TessereScelta* m_periodi = nullptr;
    QWidget* m_bloccoForf = nullptr;
    QWidget* m_bloccoSocieta = nullptr;
    QWidget* m_bloccoCassa = nullptr;
    QWidget* m_bloccoIva = nullptr;
    QLineEdit* m_cerca = nullptr;
    QWidget* m_risultati = nullptr;
    QWidget* m_rigaImpostato = nullptr;
    BvLabel* m_impostato = nullptr;
    BvScelta* m_attivita = nullptr;
    RigaInterruttore* m_startup = nullptr;
    BvScelta* m_forma = nullptr;
    QLineEdit* m_nomeSocieta = nullptr;
    BvScelta* m_cassaScelta = nullptr;
    BvLabel* m_notaFondo = nullptr;
    QWidget* m_bloccoNascita = nullptr;
    QWidget* m_nascita = nullptr;
    BvLabel* m_testoNascita = nullptr;
    BvLabel* m_notaFranchigia = nullptr;
    QWidget* m_bloccoAliquota = nullptr;
    // The layout that marks the rate drop-down's place, so a new one can be put in the same
    // position when the fund changes.
    QVBoxLayout* m_postoAliquota = nullptr;
    BvScelta* m_aliquota = nullptr;
    BvLabel* m_chiSpetta = nullptr;
    QWidget* m_avvisoAliquota = nullptr;
    RigaInterruttore* m_tutela = nullptr;
    QWidget* m_avvisoTutela = nullptr;
    RigaInterruttore* m_riduzione = nullptr;
    QWidget* m_bloccoOrdinario = nullptr;
    QLineEdit* m_altriRedditi = nullptr;
    RigaInterruttore* m_opzione = nullptr;
    QLineEdit* m_piva = nullptr;

    QPushButton* m_compila = nullptr;
    QLineEdit* m_nome = nullptr;
    QLineEdit* m_cf = nullptr;
    QLineEdit* m_indirizzo = nullptr;
    QLineEdit* m_cap = nullptr;
    QLineEdit* m_comune = nullptr;
    QLineEdit* m_provincia = nullptr;
    QWidget* m_riepilogoMancano = nullptr;
    BvLabel* m_riepilogoTesto = nullptr;
    BvLabel* m_erroreId = nullptr;
    QWidget* m_riepilogoOk = nullptr;

    QPushButton* m_visuraBtn = nullptr;
    QPushButton* m_registroBtn = nullptr;
    // The list does not own the switches. Whatever deletes a chip must drop its pointer here too,
    // or a later search by id would touch a destroyed widget.
    QList<BvInterruttore*> m_chips;
    BvLabel* m_infoAttivita = nullptr;

    QWidget* m_cardBlocco = nullptr;
    RigaInterruttore* m_blocco = nullptr;
    RigaInterruttore* m_ai = nullptr;
    QPushButton* m_salvaBtn = nullptr;
    QPushButton* m_tutorial = nullptr;
    QPushButton* m_cambiaPwd = nullptr;
    QPushButton* m_esci = nullptr;
    QPushButton* m_elimina = nullptr;
};
