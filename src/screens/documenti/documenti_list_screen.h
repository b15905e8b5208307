#pragma once

#include "core/live_stream.h"
#include "core/value.h"
#include "screens/documenti/documento_dettaglio_screen.h"
#include "widgets/bv_pagina_lista.h"
#include "widgets/glass_background.h"

#include <QStringList>

#include <memory>

class AdaptiveTwoPane;
class BvStatoPagina;
class DocumentiModel;
class DocumentoDelegate;
class QListView;
class QPushButton;

// The user's proformas and quotes, or the invoices kept outside SdI, by the
// kinds it is opened with; each opens in the document detail, in the
// right-hand pane when there is room, else as a page of its own.
class DocumentiListScreen : public GlassBackground
{
    Q_OBJECT
public:
    explicit DocumentiListScreen(QStringList tipi, QWidget* parent = nullptr);
    ~DocumentiListScreen() override;

    QStringList tipi() const { return m_tipi; }
    bool soloFatture() const;
    QString titolo() const;
    BvStatoPagina* statoPagina() const { return m_pagina->statoPagina(); }
    QListView* lista() const { return m_pagina->lista(); }
    DocumentiModel* modello() const { return m_modello; }
    DocumentoDelegate* delegate() const { return m_delegate; }
    // The empty text shown in the list's place, or null.
    QWidget* vuoto() const { return m_pagina->vuoto(); }
    // Null for the invoices, which are not created here.
    QPushButton* bottoneNuovo() const { return m_pagina->bottoneNuovo(); }
    AdaptiveTwoPane* pannelli() const { return m_pagina->pannelli(); }
    // The detail of the right-hand pane, or null.
    DocumentoDettaglioScreen* dettaglioPannello() const;
    QString selezione() const { return m_selezione; }

private:
    void ascolta();
    void mostraDocumenti(const QList<ValueMap>& documenti);
    void aggiornaPannello();
    void aperto(const QString& id);
    void segui(DocumentoDettaglioScreen* dettaglio);
    void menuNuovo();
    void nuovo(const QString& tipo);

    QStringList m_tipi;
    std::unique_ptr<LiveStream<QList<ValueMap>>> m_stream;
    DocumentiModel* m_modello;
    DocumentoDelegate* m_delegate;
    BvPaginaLista* m_pagina;
    QString m_selezione;
};
