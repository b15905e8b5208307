#pragma once

#include "core/live_stream.h"
#include "core/models/cliente_anagrafica.h"
#include "widgets/attesa_esito.h"
#include "widgets/glass_background.h"

#include <QCoroTask>
#include <memory>
#include <optional>

class AdaptiveTwoPane;
class BvAzioneAttesa;
class BvChip;
class BvStatoPagina;
class ClienteDelegate;
class ClientiModel;
class QLineEdit;
class QListView;
class QModelIndex;
class QPushButton;
class QStackedWidget;

// The client registry: search, add by hand or from the business register,
// edit, delete, import from Fatture in Cloud and complete missing data. With
// `scegli` it is the picker that closes with the chosen client.
class AnagraficaClientiScreen : public GlassBackground
{
    Q_OBJECT
public:
    explicit AnagraficaClientiScreen(bool scegli = false, QWidget* parent = nullptr);
    ~AnagraficaClientiScreen() override;

    // Pushes the picker over the window of `context`; the chosen client, or none after going back.
    static QCoro::Task<std::optional<ClienteAnagrafica>> scegliCliente(QWidget* context);

    bool scegli() const { return m_scegli; }
    bool caricato() const { return m_caricato; }
    QString titolo() const;
    QLineEdit* campoRicerca() const { return m_ricerca; }
    QListView* lista() const { return m_lista; }
    ClientiModel* modello() const { return m_modello; }
    ClienteDelegate* delegate() const { return m_delegate; }
    // The empty state shown in the list's place, or null.
    QWidget* vuoto() const;
    QPushButton* bottoneRegistro() const { return m_registro; }
    QPushButton* bottoneNuovo() const { return m_nuovo; }
    BvAzioneAttesa* azioneImporta() const { return m_importa; }
    BvAzioneAttesa* azioneCompleta() const { return m_completa; }
    AdaptiveTwoPane* pannelli() const { return m_pannelli; }
    std::optional<ClienteAnagrafica> selezionato() const { return m_selezionato; }

    QCoro::Task<> modifica(std::optional<ClienteAnagrafica> cliente);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* elenco();
    void ascolta();
    void mostraStato();
    void aggiornaVuoto();
    void tocca(const QModelIndex& index, int zona);
    void seleziona(const ClienteAnagrafica& c);
    void mostraDettaglio();
    void selezionaPrimoSeServe();
    void posizionaNuovo();
    QCoro::Task<> elimina(ClienteAnagrafica cliente);
    QCoro::Task<> daRegistro();
    QCoro::Task<> importaDaFic();
    QCoro::Task<> completaMancanti();
    void creaFattura(const ClienteAnagrafica& cliente);
    void setImportando(bool on);

    bool m_scegli;
    bool m_caricato = false;
    bool m_importando = false;
    bool m_completando = false;
    bool m_duo = false;
    std::unique_ptr<LiveStream<QList<ClienteAnagrafica>>> m_stream;
    ClientiModel* m_modello;
    ClienteDelegate* m_delegate;
    QLineEdit* m_ricerca = nullptr;
    QListView* m_lista = nullptr;
    BvStatoPagina* m_pagina = nullptr;
    QStackedWidget* m_stato = nullptr;
    QWidget* m_vuoto = nullptr;
    QString m_chiaveVuoto;
    QPushButton* m_registro = nullptr;
    QPushButton* m_nuovo = nullptr;
    QWidget* m_rail = nullptr;
    BvAzioneAttesa* m_importa = nullptr;
    BvAzioneAttesa* m_completa = nullptr;
    BvChip* m_importaVuoto = nullptr;
    AdaptiveTwoPane* m_pannelli = nullptr;
    std::optional<ClienteAnagrafica> m_selezionato;
    AttesaEsito<ClienteAnagrafica> m_esito;
};
