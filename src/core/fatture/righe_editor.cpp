#include "core/fatture/righe_editor.h"

#include "core/euro_format.h"
#include "core/importo_digitato.h"
#include "core/italian_format.h"
#include "core/models/prodotto_listino.h"

#include <cmath>

namespace RigheEditor {

BozzaRiga bozzaNuova(bool forfettario)
{
    BozzaRiga b;
    if (forfettario) {
        b.aliquota = QStringLiteral("0");
        b.natura = QStringLiteral("N2.2");
    }
    return b;
}

std::optional<double> leggiNumero(const QString& testo)
{
    return ImportoDigitato::numero(testo);
}

std::optional<double> leggiPrezzo(const BozzaRiga& bozza)
{
    return ProdottoListino::leggiPrezzo(bozza.prezzo, bozza.prezzoListino);
}

std::optional<QString> errore(const BozzaRiga& bozza)
{
    if (!leggiPrezzo(bozza))
        return ImportoDigitato::messaggioNonLeggibile();
    return std::nullopt;
}

double aliquotaCorrente(const QString& testo, bool forfettario)
{
    return leggiNumero(testo).value_or(forfettario ? 0.0 : 22.0);
}

bool mostraNatura(const QString& aliquota, bool forfettario)
{
    return !forfettario && aliquotaCorrente(aliquota, forfettario) == 0;
}

RigaFattura riga(const BozzaRiga& b, bool forfettario)
{
    RigaFattura r;
    r.descrizione = b.descrizione;
    r.quantita = leggiNumero(b.quantita).value_or(1);
    r.prezzoUnitario = leggiPrezzo(b).value_or(0);
    r.aliquota = aliquotaCorrente(b.aliquota, forfettario);
    r.codice = b.codice;
    if (r.aliquota == 0)
        r.natura = b.natura;
    return r;
}

RigaFattura rigaBollo()
{
    RigaFattura r;
    r.descrizione = kDescrizioneBollo;
    r.quantita = 1;
    r.prezzoUnitario = 2.00;
    r.aliquota = 0;
    r.natura = QStringLiteral("N1");
    return r;
}

int indiceRigaBollo(const QList<RigaFattura>& righe)
{
    for (int i = 0; i < righe.size(); ++i) {
        const RigaFattura& r = righe.at(i);
        if (r.aliquota == 0 && r.natura.value_or(QString()).trimmed().toUpper() == u"N1" &&
            r.descrizione.trimmed() == kDescrizioneBollo)
            return i;
    }
    return -1;
}

QString testoQuantita(double quantita)
{
    // Up to three decimals, with none of the trailing zeros.
    QString t = ItalianFormat::numero(quantita, 3);
    if (t.contains(u',')) {
        while (t.endsWith(u'0'))
            t.chop(1);
        if (t.endsWith(u','))
            t.chop(1);
    }
    return t;
}

QString dettaglio(const RigaFattura& r)
{
    return testoQuantita(r.quantita) + QStringLiteral(" × ") + euro2(r.prezzoUnitario) + QStringLiteral(" · IVA ") +
           testoQuantita(r.aliquota) + u'%';
}

QString titolo(const RigaFattura& r)
{
    return r.descrizione.isEmpty() ? QStringLiteral("(senza descrizione)") : r.descrizione;
}

} // namespace RigheEditor
