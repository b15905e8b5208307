#pragma once

#include <QDate>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>
#include <exception>
#include <optional>

class BvLabel;
class QLineEdit;
class QPushButton;

// What the sheets that write an amount on a day share: the row of the day,
// which a tap lets the user pick from 2020 to the end of next year, and a
// save that runs once at a time and, when it fails, keeps what was typed.
class FoglioImporto : public QWidget
{
    Q_OBJECT
public:
    QDate data() const { return m_data; }
    void setData(const QDate& data);

protected:
    // `etichetta` names the day, in the row and over the picker.
    FoglioImporto(QDate data, QString etichetta, QWidget* parent);

    // The row of the day; built once, by the sheet's layout.
    QWidget* creaRigaData();
    BvLabel* dataMostrata() const { return m_testoData; }
    // Shows the day in its row; a sheet may add to it.
    virtual void mostraData();

    bool inCorso() const { return m_inCorso; }
    // The amount typed in `campo`, when a save may start: none while one
    // runs, nor after telling the user that it is not a valid amount.
    std::optional<double> importoDaSalvare(const QLineEdit* campo);
    // A write starts or ends; `bottone`, if any, waits meanwhile.
    void inizia(QPushButton* bottone);
    void finisce(QPushButton* bottone);
    // A write failed: the log says what under `cosa`, and a sheet still open
    // gets its button back and tells the user.
    static void fallito(const QPointer<FoglioImporto>& foglio, QPushButton* bottone, const char* cosa,
                        const std::exception& e);

private:
    QCoro::Task<> scegliData();

    QDate m_data;
    QString m_etichetta;
    bool m_inCorso = false;
    BvLabel* m_testoData = nullptr;
};
