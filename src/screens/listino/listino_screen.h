#pragma once

#include "core/live_stream.h"
#include "core/models/prodotto_listino.h"
#include "screens/listino/form_prodotto.h"
#include "widgets/attesa_esito.h"
#include "widgets/bv_pagina_scelta.h"

#include <QCoroTask>
#include <QPointer>
#include <memory>
#include <optional>

class BvAzioneAttesa;
class ProdottiModel;
class ProdottoDelegate;

// The price list: search, add, edit, delete and import from Fatture in Cloud.
// With `modoScelta` it is the picker of the invoice rows, closing with the
// product tapped.
class ListinoScreen : public BvPaginaScelta
{
    Q_OBJECT
public:
    explicit ListinoScreen(bool modoScelta = false, QWidget* parent = nullptr);
    ~ListinoScreen() override;

    // Pushes the picker over the window of `context`; the chosen product, or none after going back.
    static QCoro::Task<std::optional<ProdottoListino>> scegliProdotto(QWidget* context);

    bool importando() const { return m_importando; }
    ProdottiModel* modello() const { return m_modello; }
    ProdottoDelegate* delegate() const { return m_delegate; }
    BvAzioneAttesa* azioneImporta() const { return m_importa; }
    // The form of the right-hand pane, or null.
    FormProdotto* formPannello() const { return m_formPannello; }
    std::optional<ProdottoListino> selezionato() const { return m_selezionato; }

    QCoro::Task<> modifica(std::optional<ProdottoListino> prodotto);

private:
    ListinoScreen(ProdottiModel* modello, ProdottoDelegate* delegate, bool modoScelta, QWidget* parent);
    void componiElenco();
    QWidget* creaVuoto(bool cerca);
    void ascolta();
    void seleziona(const ProdottoListino& p);
    // A tap on another product while the pane's form holds unsaved changes asks first.
    QCoro::Task<> scegliDallaLista(QString id);
    void deseleziona();
    QCoro::Task<> elimina(ProdottoListino prodotto);
    QCoro::Task<> importaDaFic();

    bool m_importando = false;
    std::unique_ptr<LiveStream<QList<ProdottoListino>>> m_stream;
    ProdottiModel* m_modello;
    ProdottoDelegate* m_delegate;
    BvAzioneAttesa* m_importa = nullptr;
    QPointer<FormProdotto> m_formPannello;
    std::optional<ProdottoListino> m_selezionato;
    AttesaEsito<ProdottoListino> m_esito;
};
