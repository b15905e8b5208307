#pragma once

#include "core/live_stream.h"
#include "core/models/cliente_anagrafica.h"
#include "widgets/attesa_esito.h"
#include "widgets/bv_pagina_lista.h"
#include "widgets/glass_background.h"

#include <QCoroTask>
#include <memory>
#include <optional>

class AdaptiveTwoPane;
class BvAzioneAttesa;
class BvChip;
class ClienteDelegate;
class ClientiModel;
class QLineEdit;
class QListView;
class QPushButton;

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
    QLineEdit* campoRicerca() const { return m_pagina->ricerca(); }
    QListView* lista() const { return m_pagina->lista(); }
    ClientiModel* modello() const { return m_modello; }
    ClienteDelegate* delegate() const { return m_delegate; }
    // The empty state shown in the list's place, or null.
    QWidget* vuoto() const { return m_pagina->vuoto(); }
    QPushButton* bottoneRegistro() const { return m_registro; }
    QPushButton* bottoneNuovo() const { return m_pagina->bottoneNuovo(); }
    BvAzioneAttesa* azioneImporta() const { return m_importa; }
    BvAzioneAttesa* azioneCompleta() const { return m_completa; }
    AdaptiveTwoPane* pannelli() const { return m_pagina->pannelli(); }
    std::optional<ClienteAnagrafica> selezionato() const { return m_selezionato; }

    QCoro::Task<> modifica(std::optional<ClienteAnagrafica> cliente);

private:
    void componiElenco();
    QWidget* creaVuoto();
    void ascolta();
    void mostraStato();
    void azione(const QString& id, int zona);
    void aperto(const QString& id);
    void seleziona(const ClienteAnagrafica& c);
    void mostraDettaglio();
    void selezionaPrimoSeServe();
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
    std::unique_ptr<LiveStream<QList<ClienteAnagrafica>>> m_stream;
    ClientiModel* m_modello;
    ClienteDelegate* m_delegate;
    BvPaginaLista* m_pagina;
    QPushButton* m_registro = nullptr;
    BvAzioneAttesa* m_importa = nullptr;
    BvAzioneAttesa* m_completa = nullptr;
    BvChip* m_importaVuoto = nullptr;
    std::optional<ClienteAnagrafica> m_selezionato;
    AttesaEsito<ClienteAnagrafica> m_esito;
};
