#pragma once

#include "core/models/acconto.h"

#include <QList>

// An item's partial payments where the read that made it keeps them, oldest
// first: a range of one shared array, read as a list is read.
class AccontiVista
{
public:
    AccontiVista() = default;
    AccontiVista(const Acconto* inizio, qsizetype quanti) : m_inizio(inizio), m_quanti(quanti) {}

    const Acconto* begin() const { return m_inizio; }
    const Acconto* end() const { return m_inizio + m_quanti; }
    qsizetype size() const { return m_quanti; }
    bool isEmpty() const { return m_quanti == 0; }
    const Acconto& at(qsizetype i) const { return m_inizio[i]; }
    const Acconto& operator[](qsizetype i) const { return m_inizio[i]; }
    const Acconto& first() const { return m_inizio[0]; }
    const Acconto& last() const { return m_inizio[m_quanti - 1]; }

    QList<Acconto> toList() const { return QList<Acconto>(begin(), end()); }
    operator QList<Acconto>() const { return toList(); } // NOLINT(google-explicit-constructor): read as the list it was

private:
    const Acconto* m_inizio = nullptr;
    qsizetype m_quanti = 0;
};
