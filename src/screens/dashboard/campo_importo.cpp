/*
 * Builds the amount fields: campoImporto attaches the one shared validator, which rewrites each
 * edit in place and moves the cursor to match.
 */
#include "screens/dashboard/campo_importo.h"

#include "core/bv_importo.h"

#include <QLineEdit>

QValidator::State FiltroImporto::validate(QString& input, int& pos) const
{
    QString pulito;
    pulito.reserve(input.size());
    // A character dropped before the cursor pulls it back by one: "1a2" with pos 2 becomes "12"
    // with pos 1.
    int cursore = pos;
    for (int i = 0; i < input.size(); ++i) {
        const QChar c = input[i];
        // isDigit also accepts digits of other scripts; the bound keeps ASCII ones.
        if ((c.isDigit() && c.unicode() < 128) || c == u'.' || c == u',')
            pulito += c;
        else if (i < pos)
            --cursore;
    }
    if (!bvImportoSeparatoriAmmessi(pulito))
        return Invalid;
    input = pulito;
    pos = cursore;
    return Acceptable;
}

const QValidator* bvImportoFormatters()
{
    static const FiltroImporto* filtro = new FiltroImporto;
    return filtro;
}

QLineEdit* campoImporto(const QString& suggerimento)
{
    auto* e = new QLineEdit;
    e->setPlaceholderText(suggerimento);
    e->setValidator(bvImportoFormatters());
    e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return e;
}
