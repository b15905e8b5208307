#pragma once

#include "core/models/prodotto_listino.h"

#include <QCoroTask>
#include <QWidget>
#include <optional>

class BvAttesaBottone;
class BvCampo;
class BvLabel;
class QLineEdit;
class QPushButton;

// Creates or edits one product of the price list, in the list's bottom sheet
// or in the right-hand pane. It emits `salvato` with the stored product.
class FormProdotto : public QWidget
{
    Q_OBJECT
public:
    explicit FormProdotto(std::optional<ProdottoListino> prodotto = std::nullopt, QWidget* parent = nullptr);

    const std::optional<ProdottoListino>& prodotto() const { return m_prodotto; }
    QString titolo() const;
    QString sottotitolo() const; // "Codice P0001", empty for a new product
    QLineEdit* descrizione() const;
    QLineEdit* prezzo() const;
    QLineEdit* aliquota() const;
    QLineEdit* unitaMisura() const;
    QPushButton* bottoneSalva() const { return m_salva; }
    bool salvando() const { return m_salvando; }
    // What is typed differs from the product as opened or last saved.
    Q_INVOKABLE bool modificheNonSalvate() const;

    QCoro::Task<> salva();

Q_SIGNALS:
    void salvato(const ProdottoListino& prodotto);

private:
    void snack(const QString& testo);
    QStringList testi() const;

    std::optional<ProdottoListino> m_prodotto;
    QStringList m_salvati;
    bool m_salvando = false;
    BvLabel* m_titolo;
    BvLabel* m_codice = nullptr;
    BvCampo* m_desc;
    BvCampo* m_prezzo;
    BvCampo* m_aliq;
    BvCampo* m_um;
    QPushButton* m_salva;
    BvAttesaBottone* m_attesa;
};
