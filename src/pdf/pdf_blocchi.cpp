#include "pdf/pdf_blocchi.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>

#include <algorithm>
#include <cmath>

PdfTesto::PdfTesto(QList<PdfSpan> spans, Qt::Alignment allinea) : m_spans(std::move(spans)), m_allinea(allinea) {}

PdfBloccoPtr PdfTesto::di(const QString& testo, const PdfStile& stile, Qt::Alignment allinea)
{
    return std::make_shared<PdfTesto>(QList<PdfSpan>{PdfSpan{testo, stile}}, allinea);
}

void PdfTesto::impagina(double larghezza, const PdfContesto& ctx)
{
    if (m_layout && m_larghezza == larghezza)
        return;
    QString tutto;
    QList<QTextLayout::FormatRange> formati;
    double corpo = 0, interlinea = 0;
    for (const PdfSpan& s : m_spans) {
        QTextLayout::FormatRange r;
        r.start = int(tutto.size());
        r.length = int(s.testo.size());
        r.format.setFont(ctx.caratteri.font(s.stile));
        r.format.setForeground(s.stile.colore);
        formati.append(r);
        tutto += s.testo;
        corpo = std::max(corpo, s.stile.corpo);
        interlinea = std::max(interlinea, s.stile.interlinea);
    }
    const QFont base = m_spans.isEmpty() ? ctx.caratteri.font(PdfStile()) : ctx.caratteri.font(m_spans.first().stile);
    m_layout = std::make_unique<QTextLayout>(tutto, base, ctx.device);
    QTextOption opzione(m_allinea);
    opzione.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout->setTextOption(opzione);
    m_layout->setFormats(formati);
    m_layout->setCacheEnabled(true);
    m_layout->beginLayout();
    double y = 0;
    const double passo = interlinea > 0 ? corpo * interlinea : 0;
    for (;;) {
        QTextLine riga = m_layout->createLine();
        if (!riga.isValid())
            break;
        riga.setLineWidth(std::max(1.0, larghezza));
        const double h = passo > 0 ? passo : riga.height();
        riga.setPosition(QPointF(0, y + (h - riga.height()) / 2));
        y += h;
    }
    m_layout->endLayout();
    m_larghezza = larghezza;
    m_altezza = tutto.isEmpty() ? 0 : y;
}

double PdfTesto::altezza(double larghezza, const PdfContesto& ctx)
{
    impagina(larghezza, ctx);
    return m_altezza;
}

void PdfTesto::disegna(QPainter& p, const QRectF& area, const PdfContesto& ctx)
{
    impagina(area.width(), ctx);
    m_layout->draw(&p, area.topLeft());
}

double PdfTesto::larghezzaNaturale(const PdfContesto& ctx)
{
    impagina(1e6, ctx);
    double w = 0;
    for (int i = 0; i < m_layout->lineCount(); ++i)
        w = std::max(w, m_layout->lineAt(i).naturalTextWidth());
    return std::ceil(w + 0.5);
}

void PdfRiga::disegna(QPainter& p, const QRectF& area, const PdfContesto&)
{
    p.fillRect(QRectF(area.left(), area.top(), area.width(), m_spessore), m_colore);
}

PdfImmagine::PdfImmagine(QImage immagine, double maxLarghezza, double maxAltezza, Qt::Alignment allinea)
    : m_immagine(std::move(immagine)), m_maxL(maxLarghezza), m_maxA(maxAltezza), m_allinea(allinea)
{
}

QSizeF PdfImmagine::misura() const
{
    if (m_immagine.isNull())
        return {};
    QSizeF s(m_immagine.width(), m_immagine.height());
    s.scale(m_maxL, m_maxA, Qt::KeepAspectRatio);
    return s;
}

double PdfImmagine::altezza(double, const PdfContesto&)
{
    return misura().height();
}

double PdfImmagine::larghezzaNaturale(const PdfContesto&)
{
    return misura().width();
}

void PdfImmagine::disegna(QPainter& p, const QRectF& area, const PdfContesto&)
{
    const QSizeF s = misura();
    double x = area.left();
    if (m_allinea & Qt::AlignHCenter)
        x += (area.width() - s.width()) / 2;
    else if (m_allinea & Qt::AlignRight)
        x += area.width() - s.width();
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(QPointF(x, area.top()), s), m_immagine);
    p.restore();
}

void PdfDisegno::disegna(QPainter& p, const QRectF& area, const PdfContesto&)
{
    p.save();
    m_pittore(p, area);
    p.restore();
}

double PdfColonna::altezza(double larghezza, const PdfContesto& ctx)
{
    if (m_fissa >= 0)
        return m_fissa;
    double h = 0;
    for (const PdfBloccoPtr& b : m_figli)
        h += b->altezza(larghezza, ctx);
    return h + m_spazio * std::max<qsizetype>(0, m_figli.size() - 1);
}

void PdfColonna::disegna(QPainter& p, const QRectF& area, const PdfContesto& ctx)
{
    double resto = 0;
    int flessibili = 0;
    if (m_fissa >= 0) {
        double usata = m_spazio * std::max<qsizetype>(0, m_figli.size() - 1);
        for (const PdfBloccoPtr& b : m_figli) {
            usata += b->altezza(area.width(), ctx);
            if (auto* s = dynamic_cast<PdfSpazio*>(b.get()); s && s->flessibile())
                ++flessibili;
        }
        resto = std::max(0.0, m_fissa - usata);
    }
    double y = area.top();
    for (const PdfBloccoPtr& b : m_figli) {
        double h = b->altezza(area.width(), ctx);
        if (auto* s = dynamic_cast<PdfSpazio*>(b.get()); s && s->flessibile() && flessibili > 0)
            h += resto / flessibili;
        b->disegna(p, QRectF(area.left(), y, area.width(), h), ctx);
        y += h + m_spazio;
    }
}

double PdfColonna::larghezzaNaturale(const PdfContesto& ctx)
{
    double w = 0;
    for (const PdfBloccoPtr& b : m_figli)
        w = std::max(w, b->larghezzaNaturale(ctx));
    return w;
}

QList<double> PdfFila::larghezze(double larghezza, const PdfContesto& ctx)
{
    QList<double> out(m_celle.size(), 0);
    double libera = larghezza - m_spazio * std::max<qsizetype>(0, m_celle.size() - 1);
    double pesi = 0;
    for (qsizetype i = 0; i < m_celle.size(); ++i) {
        const Cella& c = m_celle[i];
        if (c.misura == Misura::Fissa)
            out[i] = c.valore;
        else if (c.misura == Misura::Naturale)
            out[i] = c.blocco->larghezzaNaturale(ctx);
        else
            pesi += c.valore;
        if (c.misura != Misura::Peso)
            libera -= out[i];
    }
    libera = std::max(0.0, libera);
    for (qsizetype i = 0; i < m_celle.size(); ++i)
        if (m_celle[i].misura == Misura::Peso && pesi > 0)
            out[i] = libera * m_celle[i].valore / pesi;
    return out;
}

double PdfFila::altezza(double larghezza, const PdfContesto& ctx)
{
    const QList<double> w = larghezze(larghezza, ctx);
    double h = 0;
    for (qsizetype i = 0; i < m_celle.size(); ++i)
        h = std::max(h, m_celle[i].blocco->altezza(w[i], ctx));
    return h;
}

void PdfFila::disegna(QPainter& p, const QRectF& area, const PdfContesto& ctx)
{
    const QList<double> w = larghezze(area.width(), ctx);
    double x = area.left();
    for (qsizetype i = 0; i < m_celle.size(); ++i) {
        const double h = m_celle[i].blocco->altezza(w[i], ctx);
        double y = area.top();
        if (m_verticale & Qt::AlignBottom)
            y += area.height() - h;
        else if (m_verticale & Qt::AlignVCenter)
            y += (area.height() - h) / 2;
        // A cell stretches to the row's height, so boxes side by side line up.
        const double hh = (m_verticale & Qt::AlignTop) ? area.height() : h;
        m_celle[i].blocco->disegna(p, QRectF(x, y, w[i], hh), ctx);
        x += w[i] + m_spazio;
    }
}

double PdfFila::larghezzaNaturale(const PdfContesto& ctx)
{
    double w = m_spazio * std::max<qsizetype>(0, m_celle.size() - 1);
    for (const Cella& c : m_celle)
        w += c.misura == Misura::Fissa ? c.valore : c.blocco->larghezzaNaturale(ctx);
    return w;
}

double PdfRiquadro::altezza(double larghezza, const PdfContesto& ctx)
{
    const double interna = larghezza - m_interno.left() - m_interno.right();
    return m_figlio->altezza(interna, ctx) + m_interno.top() + m_interno.bottom();
}

void PdfRiquadro::disegna(QPainter& p, const QRectF& area, const PdfContesto& ctx)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double mezzo = m_bordo.style() == Qt::NoPen ? 0 : m_bordo.widthF() / 2;
    const QRectF r = area.adjusted(mezzo, mezzo, -mezzo, -mezzo);
    p.setPen(m_bordo);
    p.setBrush(m_fondo ? m_fondo(area) : QBrush(Qt::NoBrush));
    if (m_raggio > 0)
        p.drawRoundedRect(r, m_raggio, m_raggio);
    else
        p.drawRect(r);
    p.restore();
    const QRectF dentro = area.marginsRemoved(m_interno);
    m_figlio->disegna(p, QRectF(dentro.topLeft(), QSizeF(dentro.width(), m_figlio->altezza(dentro.width(), ctx))), ctx);
}

double PdfRiquadro::larghezzaNaturale(const PdfContesto& ctx)
{
    return m_figlio->larghezzaNaturale(ctx) + m_interno.left() + m_interno.right();
}

QBrush pdfGradiente(const QRectF& r, QPointF da, QPointF a, const QList<std::pair<double, QColor>>& fermate)
{
    QLinearGradient g(r.left() + da.x() * r.width(), r.top() + da.y() * r.height(), r.left() + a.x() * r.width(),
                      r.top() + a.y() * r.height());
    for (const auto& [pos, colore] : fermate)
        g.setColorAt(pos, colore);
    return QBrush(g);
}
