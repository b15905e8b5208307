#pragma once

#include "core/live_stream.h"
#include "core/value.h"

#include <QWidget>

#include <memory>
#include <optional>

class BvFascia;
class QVBoxLayout;

// The Fatture in Cloud band of the invoices menu: shown only while the user
// document carries the link, with the last import and a "Sincronizza" button.
class FicSyncBar : public QWidget
{
    Q_OBJECT
public:
    explicit FicSyncBar(QWidget* pagina, QWidget* parent = nullptr);

    BvFascia* fascia() const { return m_fascia; }
    bool letto() const { return m_letto; }

    // What the band says after "Fatture in Cloud · ".
    static QString testo(const std::optional<QDateTime>& ultimaSincro);

private:
    void applica(const std::optional<ValueMap>& utente);

    QWidget* m_pagina;
    std::unique_ptr<LiveStream<std::optional<ValueMap>>> m_stream;
    QVBoxLayout* m_layout;
    BvFascia* m_fascia = nullptr;
    bool m_letto = false;
};
