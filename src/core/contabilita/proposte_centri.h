#pragma once

#include "core/contabilita/voce_da_classificare.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <memory>
#include <optional>

// The keyword proposal of a cost centre and what the centres' figures are
// made of: plain rules, no store.
namespace ProposteCentri {

// Lower case, the accented vowels plain, white space runs as one space, trimmed.
QString normalizza(const QString& testo);
// "piva:" + the digits of a VAT number with 8 or more of them, else "nome:" +
// the normalised name, else "" (no key).
QString chiaveFornitore(const std::optional<QString>& piva, const QString& nome);

// The longest keyword that begins a word of the text wins (keywords of up to
// three characters must end one too); on a tie the first built-in one stays,
// a custom centre's keyword takes over.
std::optional<PropostaCentro> proponi(const QString& testo, const QList<CentroCosto>& catalogo);
// The remembered supplier first, when its centre is in the catalogue; then the keywords.
std::optional<PropostaCentro> proponiPerVoce(const VoceDaClassificare& voce, const QList<CentroCosto>& catalogo,
                                             const QHash<QString, QString>& fornitori);

// Centre id ("" for none) → cost: received invoices and manual money-out
// movements, a negative stored amount lowering it; collection entries never count.
QMap<QString, double> totalePerCentro(const QList<VoceDaClassificare>& voci);
// The items totalePerCentro counts: a cost, not money coming in.
bool fraICosti(const VoceDaClassificare& v);
// A cost still without a centre: what the bands count and "Solo da classificare" lists.
bool daClassificare(const VoceDaClassificare& v);

// "p_" + the normalised name with every run of other characters than a–z, 0–9
// as "_", then "_2", "_3", … while the catalogue has it.
QString idPersonalizzato(const QString& nome, const QList<CentroCosto>& catalogo);

// Bar weight out of 1000, at least 1; 1 when the total is not above 0.
int peso(double valore, double totale);
// "37%", "<1%", "0%" without a total.
QString percento(double valore, double totale);

// What the composition card shows, from the totals.
struct Composizione
{
    double daClassificare = 0;             // the amount without a centre
    double totale = 0;                     // the sum of the attributed entries
    QList<std::pair<QString, double>> top; // at most six, largest first
    int altri = 0;                         // entries beyond the six
    double resto = 0;                      // their sum
    bool visibile() const { return !top.isEmpty() || daClassificare > 0; }
};
Composizione composizione(const QMap<QString, double>& totali);

} // namespace ProposteCentri

// The catalogue's keywords compiled once: a text is looked at only where a
// keyword's first letter begins a word, then the keyword's expression decides.
class MotoreProposte
{
public:
    explicit MotoreProposte(const QList<CentroCosto>& catalogo);
    std::optional<PropostaCentro> proponi(const QString& testo) const;
    const QList<CentroCosto>& catalogo() const { return m_catalogo; }
    // One engine per catalogue content, kept while the same catalogue comes back.
    static std::shared_ptr<const MotoreProposte> per(const QList<CentroCosto>& catalogo);

private:
    struct Parola
    {
        qsizetype centro;
        QString normalizzata;
        QString scritta;
        QRegularExpression espressione;
    };
    QList<CentroCosto> m_catalogo;
    QList<Parola> m_parole;                    // in the walk's order
    QHash<QChar, QList<qsizetype>> m_iniziali; // first character → keywords
};
