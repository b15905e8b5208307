#pragma once

#include "widgets/bv_icon.h"
#include "widgets/bv_tappable.h"

#include <QWidget>

class QPushButton;

// Stands in for the invoices' document list until the documents screens
// arrive: its header under "Documenti" with its action, and the notice that
// the list is not available yet.
class ListaDocumentiSegnaposto : public QWidget
{
    Q_OBJECT
public:
    ListaDocumentiSegnaposto(const QString& titolo, const QString& sottotitolo, const QString& azione, BvIcon icona,
                             BvAction onAzione, QWidget* parent = nullptr);
    QPushButton* azione() const { return m_azione; }

private:
    QPushButton* m_azione;
};
