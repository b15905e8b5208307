#pragma once

#include "core/models/company_result.h"
#include "widgets/attesa_esito.h"
#include "widgets/glass_background.h"

#include <QCoroTask>
#include <QList>
#include <optional>

class BvAttesaBottone;
class BvLabel;
class ImpresaDelegate;
class QLineEdit;
class QListView;
class QPushButton;
class QStandardItemModel;

// Searches the Italian business register by name or VAT number; the page
// closes with the company tapped, or with nothing when the user goes back.
class CercaImpresaScreen : public GlassBackground
{
    Q_OBJECT
public:
    explicit CercaImpresaScreen(QWidget* parent = nullptr);
    ~CercaImpresaScreen() override;

    // Pushes the page over the window of `context` and waits for it to close.
    static QCoro::Task<std::optional<CompanyResult>> apri(QWidget* context);

    bool occupato() const { return m_occupato; }
    QLineEdit* campo() const { return m_campo; }
    QPushButton* bottoneCerca() const { return m_cerca; }
    // The message line; empty when none is shown.
    QString messaggio() const;
    QListView* lista() const { return m_lista; }
    const QList<CompanyResult>& risultati() const { return m_risultati; }

    QCoro::Task<> cerca();

private:
    void mostra(const QList<CompanyResult>& risultati);
    void setMessaggio(const QString& testo);
    void setOccupato(bool on);

    QLineEdit* m_campo;
    QPushButton* m_cerca;
    BvAttesaBottone* m_attesa;
    BvLabel* m_messaggio;
    QListView* m_lista;
    QStandardItemModel* m_modello;
    ImpresaDelegate* m_delegate;
    QList<CompanyResult> m_risultati;
    bool m_occupato = false;
    AttesaEsito<CompanyResult> m_esito;
};
