#pragma once

// What the deadlines screen tests share: stored records written through the
// services, the screen shown and loaded, and its dialogs found and answered.
#include "support/screens_fixture.h"
#include "support/service_test.h"
#include "support/wait_for.h"

#include "platform/clock.h"
#include "services/incassi/incassi_service.h"
#include "services/profilo/profilo_service.h"
#include "services/scadenze/f24_service.h"
#include "widgets/bv_dialog.h"
#include "widgets/import_progress.h"

#include <QPushButton>
#include <QTest>

namespace ScadenzeTest {

inline void incasso(double importo, const QDate& data)
{
    Incasso i;
    i.importo = importo;
    i.data = QDateTime(data, QTime(9, 0));
    TestWait::waitFor(IncassiService::instance().add(i));
}

inline void profilo(TipoSoggetto tipo, std::optional<PeriodicitaIva> periodicita = std::nullopt)
{
    ProfiloFiscale p;
    p.tipo = tipo;
    p.ragioneSociale = QStringLiteral("Studio Prova");
    p.periodicitaIva = periodicita;
    TestWait::waitFor(ProfiloService::instance().salva(p));
}

inline QString f24Path()
{
    return QStringLiteral("users/") + uidCorrente() + QStringLiteral("/f24");
}

inline QList<ValueMap> f24Salvati()
{
    return TestWait::waitFor(fiscalDb().query(f24Path()));
}

// The topmost open dialog named `nome`, waiting for it to open.
inline BvDialog* dialogo(const QWidget* w, const QString& nome)
{
    BvDialog* d = nullptr;
    const bool aperto = QTest::qWaitFor(
        [&] {
            d = TestUi::overlay<BvDialog>(w);
            return d && d->objectName() == nome && !d->isFinished();
        },
        10000);
    return aperto ? d : nullptr;
}

inline QPushButton* azione(BvDialog* d, const QString& testo)
{
    for (QPushButton* b : d->actions())
        if (b->text() == testo)
            return b;
    return nullptr;
}

// The progress dialog waits on the platform clock: moved on while it is open, until it closes.
// Waits for the progress dialog over `w` to finish, moving the test clock on
// while it pauses between its steps.
inline bool finisciProgresso(BackendFixture& backend, const QWidget* w)
{
    if (!QTest::qWaitFor([&] { return TestUi::overlay<ImportProgressDialog>(w) != nullptr; }, 5000))
        return false;
    return QTest::qWaitFor(
        [&] {
            auto* p = TestUi::overlay<ImportProgressDialog>(w);
            if (!p || p->isFinished())
                return true;
            if (backend.clock->sleepers() > 0)
                backend.clock->advance(std::chrono::milliseconds(400));
            return false;
        },
        15000);
}

inline bool finisciProgresso(ScreensFixture& fx, const QWidget* w)
{
    return finisciProgresso(fx.backend, w);
}

} // namespace ScadenzeTest
