#pragma once

// What the tax engines give: raw doubles in euro, never rounded.

// The flat-rate estimate of one year.
struct EsitoFiscale
{
    double ricavi = 0;
    double redditoLordo = 0;
    double inps = 0;
    double imponibile = 0;
    double imposta = 0;
    double totale = 0;
    double netto = 0;
    double incidenza = 0;
    double acconto1 = 0;
    double acconto2 = 0;
};

// The ordinary-regime estimate of one year; `reddito` keeps its sign.
struct EsitoOrdinario
{
    double reddito = 0;
    double inps = 0;
    double imponibile = 0;
    double irpef = 0;
    double addizionali = 0;
    double totale = 0;
    double netto = 0;
    double incidenza = 0;
};

// The company estimate of one year; `utileAnteImposte` keeps its sign.
struct EsitoSocieta
{
    double ricavi = 0;
    double costi = 0;
    double utileAnteImposte = 0;
    double ires = 0;
    double irap = 0;
    double totale = 0;
    double utileNetto = 0;
    double incidenza = 0;
};
