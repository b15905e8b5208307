/*
 * Holds the declaration of the first-run wizard and of the error for an activity key without a
 * coefficient. The choices live in one editing object, m_stato, while issuer data is typed into
 * line edits; statoCorrente() joins the two before a profile is built. Saving and the VAT number
 * lookup are coroutines with separate busy flags. The wizard does not know what follows it: it
 * holds a callback for that.
 */
#pragma once

#include "core/catalogs/ateco_search.h"
#include "core/errors.h"
#include "core/models/profilo_fiscale.h"
#include "core/models/profilo_in_modifica.h"
#include "widgets/glass_background.h"

#include <QCoroTask>
#include <functional>

// Declarations suffice because the class keeps only pointers to these widgets; callers of the
// accessors include the real headers themselves.
class BvCampo;
class BvLabel;
class BvScelta;
class BvSpinner;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class RigaInterruttore;
class TessereScelta;

// The activity group has no coefficient in the current rates.
class _CoefficienteIgnoto : public BrivanaError
{
public:
    // Takes the key that had no match, and chiave() gives it back, so a handler can tell which
    // group failed without parsing the message.
    explicit _CoefficienteIgnoto(const QString& chiave);
    QString chiave() const { return m_chiave; }
    // A fixed string gives the same name on every compiler, which typeid does not promise.
    QString typeName() const override { return QStringLiteral("_CoefficienteIgnoto"); }
    // Returns the bare message without the type name in front, so it can be shown as it is.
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
    // Pass a real callable: invoking an empty std::function throws std::bad_function_call, and
    // here that would happen only at the end of the wizard.
    explicit ProfiloSetupScreen(std::function<void()> alTermine, QWidget* parent = nullptr);

    QCoro::Task<> _salvaEProsegui();
    QCoro::Task<> _riempiDaPiva();
    // Being const, it cannot alter m_stato, so a build that fails leaves the user's choices as
    // they were. Unlike the profile screen's builder it takes no coefficient, so that has to be
    // found from the state.
    ProfiloFiscale _costruisciProfilo() const;
    void _onSearch(const QString& testo);
    // The entry may be an element of m_voci; copy what is needed before that list is cleared or
    // refilled.
    void _pickVoce(const AtecoVoce& voce);

    // For tests and screenshots.
    bool salvando() const { return m_salvando; }
    bool cercando() const { return m_cercando; }
    bool bloccoFatturazioneAperto() const;
    // Empty when there is no message, so callers test the optional and not the length of the text.
    std::optional<QString> messaggioRicerca() const { return m_messaggio; }
    QPushButton* pulsanteContinua() const { return m_continua; }
    QPushButton* pulsanteEsci() const { return m_esci; }
    TessereScelta* tipi() const { return m_tipi; }
    TessereScelta* periodi() const { return m_periodi; }
    BvScelta* sceltaAttivita() const { return m_attivita; }
    BvScelta* sceltaCassa() const { return m_cassaScelta; }
    BvScelta* sceltaForma() const { return m_forma; }
    QLineEdit* campoCerca() const { return m_cerca; }
    QLineEdit* campoPiva() const { return m_piva; }
    QLineEdit* campoNomeSocieta() const { return m_nomeSocieta; }
    QLineEdit* campoNomeFattura() const { return m_nomeFattura; }
    QLineEdit* campoIndirizzo() const { return m_indirizzo; }
    QLineEdit* campoCap() const { return m_cap; }
    QLineEdit* campoComune() const { return m_comune; }
    QLineEdit* campoProvincia() const { return m_provincia; }
    QWidget* intestazioneFatturazione() const { return m_testataFatt; }
    QWidget* risultati() const { return m_risultati; }
    RigaInterruttore* interruttoreStartup() const { return m_startup; }
    RigaInterruttore* interruttoreTutela() const { return m_tutela; }
    RigaInterruttore* interruttoreRiduzione() const { return m_riduzione; }
    QWidget* erroreSalvataggio() const { return m_errore; }
    // The refusal under the VAT number, empty when none.
    QString erroreIdentificativi() const;
    QPushButton* pulsanteRiprova() const { return m_riprova; }

private:
    QWidget* _buildDati();
    QWidget* _tipoSelector();
    QWidget* _forfettario();
    QWidget* _cassaBlock();
    QWidget* _societaBlock();
    QWidget* _periodicitaSelector();
    QWidget* _bloccoFatturazione();
    QWidget* _campiDatiFattura();
    QCoro::Task<> _passoFatturazione();
    QCoro::Task<> salvaUnaVolta();
    void aggiorna();
    void mostraRisultati();
    void scegliCassa(const QString& chiave);
    void impostaNome(const QString& testo);
    void mostraErrore(const std::optional<QString>& testo);
    bool controllaPiva();
    // The editing state with the issuer fields as typed.
    ProfiloInModifica statoCorrente() const;

    // The wizard's own copy of the callback. Whatever it captures by reference or pointer must
    // live at least as long as this screen.
    std::function<void()> m_alTermine;

    // Initialised in the class, so the state exists before the constructor body builds the first
    // widget and the widgets can take their starting values from it.
    ProfiloInModifica m_stato{ProfiloInModifica::Modulo::benvenuto};
    // Holds the search matches by value, independent of the widgets that display them.
    QList<AtecoVoce> m_voci;
    // Kept apart from m_cercando, because a save and a register lookup are separate coroutines and
    // each needs to report its own progress.
    bool m_salvando = false;
    bool m_cercando = false;
    bool m_apertoDaUtente = false;
    QString m_ultimaPiva;
    std::optional<QString> m_messaggio;

    // All widget pointers start as null and do not own their targets; Qt's parent tree deletes the
    // widgets with the screen.
    TessereScelta* m_tipi = nullptr;
    TessereScelta* m_periodi = nullptr;
    QWidget* m_bloccoForf = nullptr;
    QWidget* m_bloccoCassa = nullptr;
    QWidget* m_bloccoSocieta = nullptr;
    QWidget* m_bloccoIva = nullptr;
    QWidget* m_dopoTipo = nullptr;
    QLineEdit* m_cerca = nullptr;
    QWidget* m_risultati = nullptr;
    BvLabel* m_impostato = nullptr;
    QWidget* m_rigaImpostato = nullptr;
    BvScelta* m_attivita = nullptr;
    RigaInterruttore* m_startup = nullptr;
    BvScelta* m_cassaScelta = nullptr;
    BvLabel* m_notaFondo = nullptr;
    RigaInterruttore* m_tutela = nullptr;
    RigaInterruttore* m_riduzione = nullptr;
    BvLabel* m_notaOrdinario = nullptr;
    BvScelta* m_forma = nullptr;
    QLineEdit* m_nomeSocieta = nullptr;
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
