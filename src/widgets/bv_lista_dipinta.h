#pragma once

class QAbstractItemDelegate;
class QAbstractItemModel;
class QListView;
class QString;

// A list of painted glass cards over the page's background: no frame, no
// selection, pixel scrolling, hover tracking, transparent viewport.
void bvListaCard(QListView* lista);

// A card list as tall as its rows (each `altezzaRiga`, gap included) inside a
// page that scrolls it: only the rows in sight are painted, however many.
void bvListaCardIntera(QListView* lista, int altezzaRiga);

// Such a list named `nome` over `modello`, painted by `delegate`; the view owns both.
QListView* bvListaDipinta(QAbstractItemModel* modello, QAbstractItemDelegate* delegate, const QString& nome,
                          int altezzaRiga);
