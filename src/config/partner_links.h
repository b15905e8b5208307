#pragma once

#include "config/valore_corrente.h"

#include <QString>

// The partners' sign-up links built into the program: the three built-in
// business-account offers, the myPOS account and the robo-advisor (none yet).
struct PartnerLinks
{
    QString finom;
    QString qonto;
    QString axerve;
    QString mypos;
    QString robo;

    bool myposAttivo() const { return !mypos.trimmed().isEmpty(); }
    bool roboAttivo() const { return !robo.trimmed().isEmpty(); }

    static PartnerLinks defaults();
    // A copy of the value in force.
    static PartnerLinks current() { return ValoreCorrente<PartnerLinks>::current(); }
    static void setCurrent(const PartnerLinks& links) { ValoreCorrente<PartnerLinks>::set(links); }
};
