#pragma once

#include "core/catalogs/ateco_search.h"
#include "core/models/profilo_in_modifica.h"

#include <QCoroTask>
#include <QWidget>

class BvLabel;
class BvScelta;
class QLineEdit;
class QVBoxLayout;
class RigaInterruttore;
class TessereScelta;

// The fiscal-profile form of the first-run wizard and of the profile screen:
// regime, flat-rate activity, company, pension and VAT blocks, shown as the
// editing state's rules say. The wizard's form leaves out what only the
// profile asks for (birth date, fund rates, other income, the VAT option and
// the VAT number at the end), as its `Modulo` decides.
class FormProfiloFiscale : public QWidget
{
    Q_OBJECT
public:
    explicit FormProfiloFiscale(ProfiloInModifica::Modulo modulo, QWidget* parent = nullptr);

    const ProfiloInModifica& stato() const { return m_stato; }
    // For changes made from outside (a loaded profile, a read extract): call aggiorna() after.
    ProfiloInModifica& stato() { return m_stato; }
    // Replaces the whole state, fields included.
    void carica(const ProfiloInModifica& stato);
    void aggiorna();
    // The company or personal name, shared with a name field outside the form.
    void impostaNome(const QString& nome);
    // The VAT number field of the profile's form (none in the wizard's).
    void impostaPartitaIva(const QString& piva);

    void onSearch(const QString& testo);
    void pickVoce(const AtecoVoce& voce);

protected:
    void showEvent(QShowEvent* event) override;

Q_SIGNALS:
    // Any choice or field changed.
    void modificato();
    // The name was typed in the company block.
    void nomeScritto(const QString& nome);
    void partitaIvaCambiata(const QString& piva);

private:
    QWidget* _tipoSelector();
    QWidget* _forfettario();
    // The flat-rate block, made the first time it is shown: a profile of another regime never
    // pays for it, nor does a form filled before it is shown.
    void assicuraForfettario();
    QWidget* _societaBlock();
    QWidget* _cassaBlock();
    // The pension block, made the first time it is shown, as the flat-rate block: a company's
    // profile never pays for it.
    void assicuraCassa();
    void aggiornaCassa();
    QWidget* _periodicitaSelector();
    QWidget* bloccoNascita();
    QWidget* bloccoAltriRedditi();
    void aggiornaAliquote(const std::optional<CassaProfessionale>& fondo);
    void mostraRisultati();
    QCoro::Task<> scegliNascita();
    void cambia();

    ProfiloInModifica m_stato;
    QList<AtecoVoce> m_voci;
    QString m_fondoAliquote; // the fund the rate drop-down was built for

    TessereScelta* m_tipi = nullptr;
    TessereScelta* m_periodi = nullptr;
    QWidget* m_bloccoForf = nullptr;
    QVBoxLayout* m_colonna = nullptr;
    int m_postoForf = 0; // where the flat-rate block goes in m_colonna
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
    BvLabel* m_testoNascita = nullptr;
    BvLabel* m_notaFranchigia = nullptr;
    QWidget* m_bloccoAliquota = nullptr;
    QVBoxLayout* m_postoAliquota = nullptr;
    BvScelta* m_aliquota = nullptr;
    BvLabel* m_chiSpetta = nullptr;
    QWidget* m_avvisoAliquota = nullptr;
    RigaInterruttore* m_tutela = nullptr;
    QWidget* m_avvisoTutela = nullptr;
    RigaInterruttore* m_riduzione = nullptr;
    BvLabel* m_notaOrdinario = nullptr;
    QWidget* m_bloccoAltriRedditi = nullptr;
    QLineEdit* m_altriRedditi = nullptr;
    RigaInterruttore* m_opzione = nullptr;
    QLineEdit* m_piva = nullptr;
};
