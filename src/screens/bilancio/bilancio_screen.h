#pragma once

#include "core/models/bilancio.h"

#include <QList>
#include <QWidget>

#include <memory>

template <typename T> class LiveStream;
class QPushButton;
class QVBoxLayout;

// The yearly balance sheets: the upload read by the AI, one card per stored
// year with its figures and the estimate of IRES and IRAP.
class BilancioScreen : public QWidget
{
    Q_OBJECT
public:
    explicit BilancioScreen(QWidget* parent = nullptr);
    ~BilancioScreen() override;

    QPushButton* carica() const { return m_carica; }
    const QList<Bilancio>& bilanci() const { return m_bilanci; }

private:
    void mostra(const QList<Bilancio>& bilanci);
    QWidget* card(const Bilancio& b);
    void avviaCaricamento();
    void elimina(const QString& anno);

    std::unique_ptr<LiveStream<QList<Bilancio>>> m_stream;
    QList<Bilancio> m_bilanci;
    QPushButton* m_carica;
    QVBoxLayout* m_lista;
    QWidget* m_elenco = nullptr;
};
