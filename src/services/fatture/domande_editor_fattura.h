#pragma once

#include "core/models/payload_fattura.h"

#include <QString>
#include <QCoroTask>

// One two-button question of the invoice editor, with the texts the screen shows.
struct DomandaEditor
{
    enum class Tipo {
        vies,      // "Controllo VIES": "Torna a correggere" / the confirm label in the warning colour
        soglia,    // "Attenzione: soglia forfettario": "Rivedo" / "Emetti comunque"
        emissione, // "Emettere la fattura?": "Annulla" / "Emetti"
        pdf,       // "… salvato ✓": "No" / "Condividi PDF"
    };
    Tipo tipo;
    QString titolo;
    QString testo;
    QString annulla;
    QString conferma;
    bool confermaAvviso = false; // the confirm button in the warning colour
};

// What the screen does for the editor's session: snacks, one-button dialogs
// and questions. Services show no widgets.
class DomandeEditorFattura
{
public:
    virtual ~DomandeEditorFattura() = default;
    virtual void snack(const QString& testo) = 0;
    // Title, scrollable text and "OK"; not waited for.
    virtual void dialog(const QString& titolo, const QString& testo) = 0;
    // True only for the confirm button; dismissing the dialog is false.
    virtual QCoro::Task<bool> chiedi(DomandaEditor domanda) = 0;
};

// An invoice gone out that the screen may send the client as a courtesy copy.
struct InvioCortesia
{
    PayloadFattura payload;
    QString titolo; // the PDF's title, "FATTURA"
    QString numero;
    QString sdiStatus; // empty for an invoice not transmitted
    bool trasmessa = true;
    bool notaCredito = false;
};
