#pragma once

#include "core/live_stream.h"
#include "core/models/cliente_anagrafica.h"
#include "widgets/attesa_esito.h"
#include "widgets/bv_pagina_scelta.h"

#include <QCoroTask>
#include <memory>
#include <optional>

class BvAzioneAttesa;
class BvChip;
class ClienteDelegate;
class ClientiModel;
class QPushButton;

// The client registry: search, add by hand or from the business register,
// edit, delete, import from Fatture in Cloud and complete missing data. With
// `scegli` it is the picker that closes with the chosen client.
class AnagraficaClientiScreen : public BvPaginaScelta
{
    Q_OBJECT
public:
    explicit AnagraficaClientiScreen(bool scegli = false, QWidget* parent = nullptr);
    ~AnagraficaClientiScreen() override;

    // Pushes the picker over the window of `context`; the chosen client, or none after going back.
    static QCoro::Task<std::optional<ClienteAnagrafica>> scegliCliente(QWidget* context);

    ClientiModel* modello() const { return m_modello; }
    ClienteDelegate* delegate() const { return m_delegate; }
    QPushButton* bottoneRegistro() const { return m_registro; }
    BvAzioneAttesa* azioneImporta() const { return m_importa; }
    BvAzioneAttesa* azioneCompleta() const { return m_completa; }
    std::optional<ClienteAnagrafica> selezionato() const { return m_selezionato; }

    QCoro::Task<> modifica(std::optional<ClienteAnagrafica> cliente);

private:
    AnagraficaClientiScreen(ClientiModel* modello, ClienteDelegate* delegate, bool scegli, QWidget* parent);
    void componiElenco();
    QWidget* creaVuoto(bool cerca);
    void ascolta();
    void mostraStato();
    void azione(const QString& id, int zona);
    void seleziona(const ClienteAnagrafica& c);
    void mostraDettaglio();
    void selezionaPrimoSeServe();
    QCoro::Task<> elimina(ClienteAnagrafica cliente);
    QCoro::Task<> daRegistro();
    QCoro::Task<> importaDaFic();
    QCoro::Task<> completaMancanti();
    void creaFattura(const ClienteAnagrafica& cliente);
    void setImportando(bool on);

    bool m_importando = false;
    bool m_completando = false;
    std::unique_ptr<LiveStream<QList<ClienteAnagrafica>>> m_stream;
    ClientiModel* m_modello;
    ClienteDelegate* m_delegate;
    QPushButton* m_registro = nullptr;
    BvAzioneAttesa* m_importa = nullptr;
    BvAzioneAttesa* m_completa = nullptr;
    BvChip* m_importaVuoto = nullptr;
    std::optional<ClienteAnagrafica> m_selezionato;
    AttesaEsito<ClienteAnagrafica> m_esito;
};
