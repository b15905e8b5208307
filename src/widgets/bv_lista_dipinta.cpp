#include "widgets/bv_lista_dipinta.h"

#include <QListView>
#include <QScrollBar>

void bvListaCard(QListView* lista)
{
    lista->setFrameShape(QFrame::NoFrame);
    lista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lista->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    lista->verticalScrollBar()->setSingleStep(24);
    lista->setSelectionMode(QAbstractItemView::NoSelection);
    lista->setMouseTracking(true);
    lista->setAttribute(Qt::WA_TranslucentBackground);
    lista->viewport()->setAutoFillBackground(false);
    lista->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}

void bvListaCardIntera(QListView* lista, int altezzaRiga)
{
    bvListaCard(lista);
    lista->setUniformItemSizes(true);
    lista->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lista->setFixedHeight((lista->model() ? lista->model()->rowCount() : 0) * altezzaRiga);
}

QListView* bvListaDipinta(QAbstractItemModel* modello, QAbstractItemDelegate* delegate, const QString& nome,
                          int altezzaRiga)
{
    auto* lista = new QListView;
    modello->setParent(lista);
    delegate->setParent(lista);
    lista->setObjectName(nome);
    lista->setModel(modello);
    lista->setItemDelegate(delegate);
    bvListaCardIntera(lista, altezzaRiga);
    return lista;
}
