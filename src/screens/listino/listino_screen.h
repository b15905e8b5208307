#pragma once

#include "core/live_stream.h"
#include "core/models/prodotto_listino.h"
#include "screens/listino/form_prodotto.h"
#include "widgets/attesa_esito.h"
#include "widgets/bv_pagina_lista.h"
#include "widgets/glass_background.h"

#include <QCoroTask>
#include <QPointer>
#include <memory>
#include <optional>

class AdaptiveTwoPane;
class BvAzioneAttesa;
class ProdottiModel;
class ProdottoDelegate;
class QLineEdit;
class QListView;
class QPushButton;

// The price list: search, add, edit, delete and import from Fatture in Cloud.
// With `modoScelta` it is the picker of the invoice rows, closing with the
// product tapped.
class ListinoScreen : public GlassBackground
{
    Q_OBJECT
public:
    explicit ListinoScreen(bool modoScelta = false, QWidget* parent = nullptr);
    ~ListinoScreen() override;

    // Pushes the picker over the window of `context`; the chosen product, or none after going back.
    static QCoro::Task<std::optional<ProdottoListino>> scegliProdotto(QWidget* context);

    bool modoScelta() const { return m_modoScelta; }
    bool caricato() const { return m_caricato; }
    bool importando() const { return m_importando; }
    QString titolo() const;
    QLineEdit* campoRicerca() const { return m_pagina->ricerca(); }
    QListView* lista() const { return m_pagina->lista(); }
    ProdottiModel* modello() const { return m_modello; }
    ProdottoDelegate* delegate() const { return m_delegate; }
    // The empty state shown in the list's place, or null.
    QWidget* vuoto() const { return m_pagina->vuoto(); }
    QPushButton* bottoneNuovo() const { return m_pagina->bottoneNuovo(); }
    BvAzioneAttesa* azioneImporta() const { return m_importa; }
    AdaptiveTwoPane* pannelli() const { return m_pagina->pannelli(); }
    // The form of the right-hand pane, or null.
    FormProdotto* formPannello() const { return m_formPannello; }
    std::optional<ProdottoListino> selezionato() const { return m_selezionato; }

    QCoro::Task<> modifica(std::optional<ProdottoListino> prodotto);

private:
    void componiElenco();
    QWidget* creaVuoto();
    void ascolta();
    void mostraStato();
    void aperto(const QString& id);
    void seleziona(const ProdottoListino& p);
    // A tap on another product while the pane's form holds unsaved changes asks first.
    QCoro::Task<> scegliDallaLista(QString id);
    void deseleziona();
    QCoro::Task<> elimina(ProdottoListino prodotto);
    QCoro::Task<> importaDaFic();

    bool m_modoScelta;
    bool m_caricato = false;
    bool m_importando = false;
    std::unique_ptr<LiveStream<QList<ProdottoListino>>> m_stream;
    ProdottiModel* m_modello;
    ProdottoDelegate* m_delegate;
    BvPaginaLista* m_pagina;
    BvAzioneAttesa* m_importa = nullptr;
    QPointer<FormProdotto> m_formPannello;
    std::optional<ProdottoListino> m_selezionato;
    AttesaEsito<ProdottoListino> m_esito;
};
