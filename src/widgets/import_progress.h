#pragma once

#include "core/errors.h"
#include "widgets/bv_overlay.h"

#include <QDateTime>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class BvBarraProgresso;
class BvLabel;
class QTimer;

// What a dialog closed without a result hands back. Its text form is "annullato".
class ImportAnnullato : public BrivanaError
{
public:
    ImportAnnullato() : BrivanaError(QStringLiteral("annullato")) {}
    QString typeName() const override { return QStringLiteral("ImportAnnullato"); }
    QString toString() const override { return message(); }
};

// The result of ImportProgress::run: the task's value, or what it threw, or
// ImportAnnullato when the dialog closed without a result.
template <typename T> struct ImportOutcome
{
    std::optional<T> value;
    std::exception_ptr error;

    bool failed() const { return bool(error); }
    // The error's text form, for the caller's snack bar ("annullato" included).
    QString errorText() const { return error ? ::errorText(error) : QString(); }
    bool annullato() const
    {
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const ImportAnnullato&) {
            return true;
        } catch (...) {}
        return false;
    }
};

// The modal dialog of a long task: title, a bar moved by time towards 92 %,
// the step text of the moment and a small spinner. It cannot be closed while
// the task runs: not by Escape, not by a tap outside.
class ImportProgressDialog : public BvOverlay
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kFullRun{9000};
    static constexpr qreal kHold = 0.92;
    static constexpr std::chrono::milliseconds kToFull{350};
    static constexpr std::chrono::milliseconds kLinger{180};

    enum class Phase { Running, Finishing, Done };

    ImportProgressDialog(QWidget* context, QString title, QStringList steps);

    // Starts the work and the bar; ends with 1 once the work is done and shown so.
    void start(std::function<QCoro::Task<>()> work);

    qreal progress() const;
    Phase phase() const { return m_phase; }
    QString stepText() const;
    QString percentText() const;
    QColor spinnerColor() const;

    static QString stepLabel(qreal value, const QStringList& steps);
    static QString percentLabel(qreal value);

public:
    QWidget* panel() const override { return m_panel; }

protected:
    QRect panelGeometry() const override;

private:
    static QCoro::Task<> esegui(QPointer<ImportProgressDialog> dialog, std::function<QCoro::Task<>()> work);
    void beginFinishing();
    void refresh();

    QStringList m_steps;
    QWidget* m_panel;
    BvLabel* m_percent;
    BvBarraProgresso* m_bar;
    QWidget* m_spinner;
    BvLabel* m_step;
    QTimer* m_tick;
    Phase m_phase = Phase::Running;
    QDateTime m_started;
    QDateTime m_finishing;
    qreal m_from = 0;
};

// Runs a long task under ImportProgressDialog and hands back its outcome; it never fails.
class ImportProgress
{
public:
    template <typename T>
    static QCoro::Task<ImportOutcome<T>> run(QWidget* context, QString title, QStringList steps,
                                             std::function<QCoro::Task<T>()> task);

private:
    template <typename T>
    static QCoro::Task<> runInto(std::shared_ptr<ImportOutcome<T>> out, std::function<QCoro::Task<T>()> task)
    {
        try {
            out->value.emplace(co_await task());
        } catch (...) {
            out->error = std::current_exception();
        }
    }
};

template <typename T>
QCoro::Task<ImportOutcome<T>> ImportProgress::run(QWidget* context, QString title, QStringList steps,
                                                  std::function<QCoro::Task<T>()> task)
{
    auto out = std::make_shared<ImportOutcome<T>>();
    auto* dialog = new ImportProgressDialog(context, std::move(title), std::move(steps));
    dialog->start([out, task] { return runInto<T>(out, task); });
    const int result = co_await dialog->exec();
    if (result != 1) {
        // Closed before the work was handed over: whatever it gives later is dropped.
        ImportOutcome<T> cancelled;
        cancelled.error = std::make_exception_ptr(ImportAnnullato());
        co_return cancelled;
    }
    co_return std::move(*out);
}
