#pragma once

class QListView;

// A list of painted glass cards over the page's background: no frame, no
// selection, pixel scrolling, hover tracking, transparent viewport.
void bvListaCard(QListView* lista);

// A card list as tall as its rows (each `altezzaRiga`, gap included) inside a
// page that scrolls it: only the rows in sight are painted, however many.
void bvListaCardIntera(QListView* lista, int altezzaRiga);
