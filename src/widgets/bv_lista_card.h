#pragma once

class QListView;

// A list of painted glass cards over the page's background: no frame, no
// selection, pixel scrolling, hover tracking, transparent viewport.
void bvListaCard(QListView* lista);
