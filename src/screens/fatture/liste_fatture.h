#pragma once

class ListaDocumentiView;
class QWidget;

// The three invoice lists as the sidebar and the invoices page open them:
// their texts, live lists and actions. `contesto` is where the invoice editor
// and the sync's messages open.
namespace ListeFatture {

ListaDocumentiView* emesse(QWidget* contesto);
ListaDocumentiView* ricevute(QWidget* contesto);
ListaDocumentiView* noteCredito(QWidget* contesto);

} // namespace ListeFatture
