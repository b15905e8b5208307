#pragma once

#include "core/fatture/righe_editor.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class BvChip;
class BvLabel;
class BvScelta;
class QLineEdit;
class QPushButton;

// The sheet "Nuova riga": description, quantity, unit price, VAT rate, the
// nature when the rate is 0, and "Da listino" to take a product of the price
// list. It keeps the typed texts; the row is read from them by the rows' rules.
class DialogoRiga : public QWidget
{
    Q_OBJECT
public:
    explicit DialogoRiga(bool forfettario, QWidget* parent = nullptr);

    // Opens the sheet over `context`; the row when "Aggiungi" was pressed.
    static QCoro::Task<std::optional<RigaFattura>> chiedi(QWidget* context, bool forfettario);

    const BozzaRiga& bozza() const { return m_bozza; }
    RigaFattura riga() const;

    QLineEdit* descrizione() const { return m_descrizione; }
    QLineEdit* quantita() const { return m_quantita; }
    QLineEdit* prezzo() const { return m_prezzo; }
    QLineEdit* aliquota() const { return m_aliquota; }
    BvScelta* natura() const { return m_natura; }
    bool naturaVisibile() const;
    BvChip* daListino() const { return m_daListino; }
    QPushButton* aggiungi() const { return m_aggiungi; }
    // The refusal shown under the fields, empty when none.
    QString errore() const;

Q_SIGNALS:
    void confermata();

private:
    QCoro::Task<> scegliDaListino();
    void aggiornaNatura();
    void conferma();

    bool m_forfettario;
    BozzaRiga m_bozza;
    QLineEdit* m_descrizione;
    QLineEdit* m_quantita;
    QLineEdit* m_prezzo;
    QLineEdit* m_aliquota;
    QWidget* m_boxNatura;
    BvScelta* m_natura;
    BvChip* m_daListino;
    BvLabel* m_errore;
    QPushButton* m_aggiungi;
};
