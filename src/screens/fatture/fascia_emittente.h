#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class BvFascia;
class QPushButton;

// The issuer strip: which issuer data are still missing, and the button that
// opens the profile to complete them.
class FasciaEmittente : public QWidget
{
    Q_OBJECT
public:
    explicit FasciaEmittente(std::function<void()> onCompleta, QWidget* parent = nullptr);

    // Hidden when nothing is missing.
    void mostra(const QStringList& mancanti);
    void setOccupato(bool occupato);

    QString testo() const;
    QPushButton* completa() const { return m_completa; }

private:
    BvFascia* m_fascia;
    QPushButton* m_completa;
};
