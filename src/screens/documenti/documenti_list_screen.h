#pragma once

#include "core/live_stream.h"
#include "core/value.h"
#include "screens/documenti/documento_dettaglio_screen.h"
#include "widgets/glass_background.h"

#include <QPointer>
#include <QStringList>

#include <memory>

class AdaptiveTwoPane;
class BvStatoPagina;
class DocumentiModel;
class DocumentoDelegate;
class QListView;
class QModelIndex;
class QPushButton;
class QStackedWidget;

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
    BvStatoPagina* statoPagina() const { return m_pagina; }
    QListView* lista() const { return m_lista; }
    DocumentiModel* modello() const { return m_modello; }
    DocumentoDelegate* delegate() const { return m_delegate; }
    // The empty text shown in the list's place, or null.
    QWidget* vuoto() const;
    // Null for the invoices, which are not created here.
    QPushButton* bottoneNuovo() const { return m_nuovo; }
    AdaptiveTwoPane* pannelli() const { return m_pannelli; }
    // The detail of the right-hand pane, or null.
    DocumentoDettaglioScreen* dettaglioPannello() const { return m_dettaglio; }
    QString selezione() const { return m_selezione; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* elenco();
    void ascolta();
    void mostraDocumenti(const QList<ValueMap>& documenti);
    void aggiornaPannello();
    void seguiPannelli();
    void tocca(const QModelIndex& index);
    void posizionaNuovo();
    void menuNuovo();
    void nuovo(const QString& tipo);

    QStringList m_tipi;
    std::unique_ptr<LiveStream<QList<ValueMap>>> m_stream;
    DocumentiModel* m_modello;
    DocumentoDelegate* m_delegate;
    BvStatoPagina* m_pagina = nullptr;
    QStackedWidget* m_corpo = nullptr;
    QListView* m_lista = nullptr;
    QWidget* m_vuoto = nullptr;
    QPushButton* m_nuovo = nullptr;
    QWidget* m_rail = nullptr;
    bool m_duo = false;
    bool m_dueMostrati = false;
    AdaptiveTwoPane* m_pannelli = nullptr;
    QPointer<DocumentoDettaglioScreen> m_dettaglio;
    QString m_idDettaglio;
    QString m_selezione;
};
