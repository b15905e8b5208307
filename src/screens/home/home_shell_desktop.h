#pragma once

#include "core/live_stream.h"
#include "core/value.h"
#include "widgets/glass_background.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QCoroTask>

#include <memory>
#include <optional>

class AccountHeader;
class AggiornamentoBanner;
class QPushButton;
class QTimer;
class QVBoxLayout;
class VoceSidebar;

// The main screen once signed in: the sidebar with the twenty destinations on
// the left, the update banner and the selected destination's screen on the
// right. A change of destination builds the new screen from scratch.
class HomeShellDesktop : public GlassBackground
{
    Q_OBJECT
public:
    static constexpr int kLarghezzaSidebar = 248;

    explicit HomeShellDesktop(QWidget* parent = nullptr);

    int selezionato() const { return m_selezionato; }
    QWidget* contenuto() const { return m_contenuto; }
    AggiornamentoBanner* banner() const { return m_banner; }
    AccountHeader* header() const { return m_header; }
    const QList<VoceSidebar*>& voci() const { return m_voci; }
    QStringList intestazioni() const; // the section headings, top to bottom
    QWidget* pulsanteEsci() const { return m_esci; }
    QPushButton* pulsanteRiconnetti() const { return m_riconnetti; }

    // What a tap on the entry of destination `indice` does.
    void seleziona(int indice);

    // How long after a change of screen the heap gives back what it holds free.
    static constexpr int kRestituisciDopo = 1000;
    // How long the home stays on screen before the rest of the ledger is read ahead.
    static constexpr int kRestoDopo = 3000;

private:
    QWidget* sidebar();
    QWidget* marchio();
    QWidget* elenco();
    QWidget* footer();
    void mostraDestinazione();
    // Leaves the current destination for `indice`, asking first when it holds unsaved changes.
    QCoro::Task<> vaiA(int indice);
    // The rest of the ledger read ahead, once: after the home, never beside its first open.
    void leggiIlResto();
    static QCoro::Task<> esci(QPointer<HomeShellDesktop> shell);

    int m_selezionato = 0;
    QList<VoceSidebar*> m_voci;
    QList<QWidget*> m_intestazioni;
    AccountHeader* m_header = nullptr;
    AggiornamentoBanner* m_banner = nullptr;
    QVBoxLayout* m_area = nullptr;
    QWidget* m_contenuto = nullptr;
    QWidget* m_esci = nullptr;
    QPushButton* m_riconnetti = nullptr;
    std::unique_ptr<LiveStream<std::optional<ValueMap>>> m_utenteFic;
    QTimer* m_restituisci = nullptr;
    bool m_restoChiesto = false;
};
