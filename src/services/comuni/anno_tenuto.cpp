#include "services/comuni/anno_tenuto.h"

#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "backend/rest_loads.h"
#include "services/comuni/calcolo_altrove.h"
#include "services/comuni/registro_annuale.h"

#include <QDebug>
#include <QSet>
#include <QCoroFuture>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

const QStringList kTenute{QStringLiteral("fatture_emesse"),
                          QStringLiteral("fatture"),
                          QStringLiteral("incassi"),
                          QStringLiteral("prima_nota"),
                          QStringLiteral("clienti_anagrafica"),
                          QStringLiteral("f24"),
                          QStringLiteral("bilanci")};

QString uidCorrente()
{
    return RestBackend::instance().auth().uid().value_or(QString());
}

int rango(const Value& v)
{
    switch (v.type()) {
    case Value::Type::Null:
        return 0;
    case Value::Type::Bool:
        return 1;
    case Value::Type::Int:
    case Value::Type::Double:
        return 2;
    case Value::Type::Timestamp:
    case Value::Type::DateTime:
    case Value::Type::ServerTime:
        return 3;
    case Value::Type::String:
        return 4;
    case Value::Type::List:
        return 8;
    case Value::Type::Map:
        return 9;
    }
    return 10;
}

template <typename T> int segno(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

bool confrontoSemplice(const QString& op)
{
    return op == u"==" || op == u"!=" || op == u"<" || op == u"<=" || op == u">" || op == u">=";
}

bool disuguaglianza(const QString& op)
{
    return op != u"==";
}

// A field value's place in the store's order, taken once per row: a year's sort weighs
// each row many times, and reading the rows' own values again would reach across the
// whole year at every comparison.
struct Chiave
{
    int rango = 0;
    bool intero = false;   // numbers: both integers are weighed as integers
    bool presente = false; // instants: one that is none comes first
    qint64 a = 0;          // booleans, integers, an instant's seconds
    qint64 b = 0;          // an instant's nanoseconds
    double d = 0;          // numbers, as doubles
    QStringView testo;     // texts
    const Value* valore = nullptr;
};

Chiave chiaveDi(const Value& v)
{
    Chiave k;
    k.rango = rango(v);
    k.valore = &v;
    switch (k.rango) {
    case 1:
        k.a = v.toBool() ? 1 : 0;
        break;
    case 2:
        k.intero = v.isInt();
        k.a = k.intero ? v.toInt() : 0;
        k.d = v.toDouble();
        break;
    case 3:
        if (const std::optional<RestTimestamp> t = v.toTimestamp()) {
            k.presente = true;
            k.a = t->seconds();
            k.b = t->nanos();
        }
        break;
    case 4:
        k.testo = v.stringView();
        break;
    default:
        break;
    }
    return k;
}

// AnnoTenuto::confronta over the keys.
int confrontaChiavi(const Chiave& x, const Chiave& y)
{
    if (x.rango != y.rango)
        return segno(x.rango, y.rango);
    switch (x.rango) {
    case 1:
        return segno(x.a, y.a);
    case 2:
        if (x.intero && y.intero)
            return segno(x.a, y.a);
        return segno(x.d, y.d);
    case 3:
        if (!x.presente || !y.presente)
            return segno(x.presente, y.presente);
        if (x.a != y.a)
            return segno(x.a, y.a);
        return segno(x.b, y.b);
    case 4:
        return segno(x.testo.compare(y.testo), 0);
    default:
        return AnnoTenuto::confronta(*x.valore, *y.valore);
    }
}

// A condition of the query, its value's key and its operator taken once for every row.
struct Condizione
{
    enum class Op { Uguale, Diverso, Minore, MinoreUguale, Maggiore, MaggioreUguale };

    explicit Condizione(const RestWhere& w) : campo(w.field), chiave(chiaveDi(w.value))
    {
        op = w.op == u"=="   ? Op::Uguale
             : w.op == u"!=" ? Op::Diverso
             : w.op == u"<"  ? Op::Minore
             : w.op == u"<=" ? Op::MinoreUguale
             : w.op == u">"  ? Op::Maggiore
                             : Op::MaggioreUguale;
    }

    bool soddisfatta(const ValueMap& riga) const
    {
        const Value* v = riga.find(campo);
        if (!v)
            return false;
        const Chiave k = chiaveDi(*v);
        const int c = confrontaChiavi(k, chiave);
        if (op == Op::Diverso)
            return !v->isNull() && c != 0;
        // Ranges and equality weigh only values of one kind, as the store does.
        if (k.rango != chiave.rango)
            return false;
        switch (op) {
        case Op::Uguale:
            return c == 0;
        case Op::Minore:
            return c < 0;
        case Op::MinoreUguale:
            return c <= 0;
        case Op::Maggiore:
            return c > 0;
        default:
            return c >= 0;
        }
    }

    QString campo;
    Chiave chiave;
    Op op = Op::Uguale;
};

// Past this many rows a held collection's work is done on a pooled thread.
constexpr qsizetype kAltroveDa = 2000;

// The row a document's fields make: "id" set to the document id, in place of a stored one.
ValueMap rigaDi(ValueMap campi, const QString& id)
{
    campi.insert(QStringLiteral("id"), Value(id));
    return campi;
}

// A read out has ended: those who wait on it go on.
void concludi(RestLoads::detail::Entry<bool>& volo)
{
    volo.value.emplace(true);
    volo.done = true;
    const std::vector<std::coroutine_handle<>> attese = std::move(volo.waiters);
    for (std::coroutine_handle<> a : attese)
        a.resume();
}

// A year ordered by one field of instants, integers or flags (the usual date order):
// each row's key packed beside its row and sorted in one run of memory, where the
// general sort reaches across every row's full key at each comparison. False, and
// nothing changed, for any other kind of value.
bool ordinaCompatte(std::vector<const ValueMap*>& scelte, const std::vector<Chiave>& chiavi, bool descending)
{
    struct Compatta
    {
        qint32 rango;
        qint32 presente;
        qint64 a;
        qint64 b;
        const ValueMap* riga;
    };
    std::vector<Compatta> righe;
    righe.reserve(scelte.size());
    for (size_t i = 0; i < scelte.size(); ++i) {
        const Chiave& k = chiavi[i];
        const bool semplice = k.rango == 0 || k.rango == 1 || (k.rango == 2 && k.intero) || k.rango == 3;
        if (!semplice)
            return false;
        righe.push_back(Compatta{k.rango, k.presente, k.a, k.b, scelte[i]});
    }
    const auto prima = [](const Compatta& x, const Compatta& y) {
        return std::tie(x.rango, x.presente, x.a, x.b) < std::tie(y.rango, y.presente, y.a, y.b);
    };
    // Already in id order: a stable sort keeps it for the ties, reversed when descending.
    if (descending)
        std::reverse(righe.begin(), righe.end());
    std::stable_sort(righe.begin(), righe.end(), [&prima, descending](const Compatta& x, const Compatta& y) {
        return descending ? prima(y, x) : prima(x, y);
    });
    for (size_t i = 0; i < righe.size(); ++i)
        scelte[i] = righe[i].riga;
    return true;
}

// The rows of `tutte` the store's query would give, in its order and cut; reads only what it is given.
QList<ValueMap> taglia(const QMap<QString, ValueMap>& tutte, const QList<RestWhere>& where,
                       const std::optional<QString>& orderBy, bool descending, std::optional<int> limit)
{
    // The store's order: the one asked, then each field of an inequality not yet
    // ordered, by name, then the document id, all in the direction of the last.
    QStringList ordine;
    if (orderBy)
        ordine << *orderBy;
    QStringList disuguali;
    for (const RestWhere& w : where)
        if (disuguaglianza(w.op) && !ordine.contains(w.field) && !disuguali.contains(w.field))
            disuguali << w.field;
    std::sort(disuguali.begin(), disuguali.end());
    ordine << disuguali;

    // Each row's keys of the order fields, taken once: a year's sort compares them many times.
    const qsizetype campi = ordine.size();
    std::vector<const ValueMap*> scelte;
    std::vector<Chiave> chiavi;
    std::vector<const Value*> trovati(size_t(campi), nullptr);
    scelte.reserve(size_t(tutte.size()));
    chiavi.reserve(size_t(tutte.size() * campi));
    std::vector<Condizione> condizioni;
    condizioni.reserve(size_t(where.size()));
    for (const RestWhere& w : std::as_const(where))
        condizioni.emplace_back(w);
    for (const ValueMap& r : tutte) {
        if (!std::all_of(condizioni.cbegin(), condizioni.cend(),
                         [&r](const Condizione& c) { return c.soddisfatta(r); }))
            continue;
        bool tutti = true;
        for (qsizetype i = 0; i < campi && tutti; ++i)
            tutti = (trovati[size_t(i)] = r.find(ordine.at(i))) != nullptr;
        // Ordering by a field leaves out the rows without it.
        if (!tutti)
            continue;
        for (const Value* v : trovati)
            chiavi.push_back(chiaveDi(*v));
        scelte.push_back(&r);
    }
    const bool compatte = campi == 1 && ordinaCompatte(scelte, chiavi, descending);
    if (campi > 0 && !compatte) {
        std::vector<qsizetype> posti(scelte.size());
        for (size_t i = 0; i < posti.size(); ++i)
            posti[i] = qsizetype(i);
        const auto prima = [&chiavi, campi](qsizetype a, qsizetype b) {
            for (qsizetype i = 0; i < campi; ++i)
                if (const int c = confrontaChiavi(chiavi[size_t(a * campi + i)], chiavi[size_t(b * campi + i)]); c != 0)
                    return c < 0;
            return false;
        };
        // Already in id order: a stable sort keeps it for the ties, reversed when descending.
        if (descending)
            std::reverse(posti.begin(), posti.end());
        std::stable_sort(posti.begin(), posti.end(), [&prima, descending](qsizetype a, qsizetype b) {
            return descending ? prima(b, a) : prima(a, b);
        });
        std::vector<const ValueMap*> ordinate;
        ordinate.reserve(posti.size());
        for (qsizetype p : posti)
            ordinate.push_back(scelte[size_t(p)]);
        scelte = std::move(ordinate);
    }
    QList<ValueMap> out;
    const qsizetype n = limit ? std::min<qsizetype>(*limit, qsizetype(scelte.size())) : qsizetype(scelte.size());
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        out.append(*scelte[size_t(i)]);
    return out;
}

// The store answers in id order: each row goes in at the end, without a search.
QMap<QString, ValueMap> perId(const QList<ValueMap>& righe)
{
    QMap<QString, ValueMap> lette;
    for (const ValueMap& r : righe) {
        const QString id = r.value(u"id").toString();
        lette.insert(lette.cend(), id, r);
    }
    return lette;
}

} // namespace

struct AnnoTenuto::Collezione
{
    QMap<QString, ValueMap> righe; // by document id: the store's own order
    bool letta = false;
    quint64 versione = 0;
    // What callers derived from the rows at `versione` (a year's decoded records), shared with them.
    QHash<QString, std::shared_ptr<const void>> derivati;
    // The read out, if any; what it brings is brought up to date with the writes seen meanwhile.
    std::shared_ptr<RestLoads::detail::Entry<bool>> volo;
    QList<RestWritten> durante;
    bool superata = false; // a write it cannot see whole came while the read was out
    int letture = 0;       // whole reads begun: one begun after a read of documents covers it

    // Documents someone else wrote since they were read: read again, one by one, at the next ask.
    QSet<QString> daAggiornare;
    // The read of such documents out, if any, what it reads, and the writes seen meanwhile.
    std::shared_ptr<RestLoads::detail::Entry<bool>> voloDocumenti;
    QSet<QString> inLettura;
    QList<RestWritten> duranteDocumenti;

    // Rows changed: what was derived from them is let go, and a new version named.
    void cambiate()
    {
        // Across collections and sessions: a version is never given twice.
        static quint64 ultima = 0;
        versione = ++ultima;
        derivati.clear();
    }

    void applica(const RestWritten& w)
    {
        cambiate();
        const QString id = w.path.section(u'/', -1);
        switch (w.kind) {
        case RestWritten::Kind::Deleted:
            righe.remove(id);
            return;
        case RestWritten::Kind::Whole:
            righe.insert(id, rigaDi(w.data, id));
            return;
        case RestWritten::Kind::Merge: {
            // The id last, as a read gives it.
            ValueMap riga = righe.value(id);
            riga.remove(u"id");
            for (const auto& [chiave, valore] : w.data)
                riga.insert(chiave, valore);
            righe.insert(id, rigaDi(std::move(riga), id));
            return;
        }
        }
    }

    void daRileggere()
    {
        letta = false;
        if (volo)
            superata = true;
    }
};

QCoro::Task<> AnnoTenuto::leggi(std::weak_ptr<Collezione> dove, std::shared_ptr<RestLoads::detail::Entry<bool>> volo,
                                QString path)
{
    std::optional<QMap<QString, ValueMap>> righe;
    try {
        QList<ValueMap> lette = co_await RestBackend::instance().db().query(path);
        if (lette.size() < kAltroveDa) {
            righe.emplace(perId(lette));
        } else {
            // Writes seen meanwhile wait in `durante`, as during the read.
            QFuture<QMap<QString, ValueMap>> mappate = CalcoloAltrove::avvia(
                [lette = std::move(lette)] { return perId(lette); });
            co_await mappate;
            righe.emplace(mappate.takeResult());
        }
    } catch (...) {
        volo->error = std::current_exception();
    }
    if (const std::shared_ptr<AnnoTenuto::Collezione> c = dove.lock(); c && c->volo == volo) {
        if (righe) {
            c->cambiate();
            c->righe = std::move(*righe);
            for (const RestWritten& w : std::as_const(c->durante))
                c->applica(w);
            c->letta = !c->superata;
        }
        c->durante.clear();
        c->superata = false;
        c->volo.reset();
    }
    concludi(*volo);
}

QCoro::Task<> AnnoTenuto::leggiDocumenti(std::weak_ptr<Collezione> dove,
                                         std::shared_ptr<RestLoads::detail::Entry<bool>> volo, QString path,
                                         QStringList ids)
{
    QStringList percorsi;
    percorsi.reserve(ids.size());
    for (const QString& id : std::as_const(ids))
        percorsi << path + u'/' + id;
    const int letture = dove.expired() ? 0 : dove.lock()->letture;
    std::optional<QHash<QString, std::optional<ValueMap>>> letti;
    try {
        letti.emplace(co_await RestBackend::instance().db().getDocs(percorsi));
    } catch (...) {
        volo->error = std::current_exception();
    }
    if (const std::shared_ptr<AnnoTenuto::Collezione> c = dove.lock(); c && c->voloDocumenti == volo) {
        if (!letti) {
            // Asked again at the next ask.
            for (const QString& id : std::as_const(ids))
                c->daAggiornare.insert(id);
        } else if (c->letta && c->letture == letture) {
            // A whole read begun meanwhile read them after the function too: its copy stands.
            c->cambiate();
            for (qsizetype i = 0; i < ids.size(); ++i) {
                const std::optional<ValueMap> campi = letti->value(percorsi.at(i));
                if (campi)
                    c->righe.insert(ids.at(i), rigaDi(*campi, ids.at(i)));
                else
                    c->righe.remove(ids.at(i));
            }
            for (const RestWritten& w : std::as_const(c->duranteDocumenti))
                c->applica(w);
        }
        c->duranteDocumenti.clear();
        c->inLettura.clear();
        c->voloDocumenti.reset();
    }
    concludi(*volo);
}

AnnoTenuto& AnnoTenuto::instance()
{
    static AnnoTenuto* tenuto = new AnnoTenuto();
    return *tenuto;
}

AnnoTenuto::AnnoTenuto()
{
    RestBackend& b = RestBackend::instance();
    connect(&b, &RestBackend::documentsWritten, this, &AnnoTenuto::scritti);
    connect(&b.auth(), &RestAuth::authState, this, [this](const std::optional<QString>& uid) {
        if (uid.value_or(QString()) != m_uid)
            lascia();
    });
}

bool AnnoTenuto::tiene(const QString& collezione)
{
    return kTenute.contains(collezione);
}

void AnnoTenuto::lascia()
{
    if (!m_collezioni.isEmpty())
        qDebug().noquote() << "[anno tenuto] lasciato l'anno dell'utente uscito";
    m_collezioni.clear();
    m_uid.clear();
}

void AnnoTenuto::rileggi(const QString& collezione)
{
    for (auto it = m_collezioni.constBegin(); it != m_collezioni.constEnd(); ++it)
        if (collezione.isEmpty() || it.key() == collezione)
            (*it)->daRileggere();
}

void AnnoTenuto::rileggiDocumenti(const QString& collezione, const QStringList& ids)
{
    if (m_uid.isEmpty() || m_uid != uidCorrente())
        return;
    const auto it = m_collezioni.constFind(collezione);
    // Not held, or to be read whole at the next ask: that read brings them.
    if (it == m_collezioni.constEnd() || (!(*it)->letta && !(*it)->volo))
        return;
    for (const QString& id : ids)
        (*it)->daAggiornare.insert(id);
}

AnnoTenuto::Collezione& AnnoTenuto::collezione(const QString& nome)
{
    const QString uid = uidCorrente();
    if (uid != m_uid) {
        lascia();
        m_uid = uid;
    }
    std::shared_ptr<Collezione>& c = m_collezioni[nome];
    if (!c)
        c = std::make_shared<Collezione>();
    return *c;
}

QCoro::Task<QMap<QString, ValueMap>> AnnoTenuto::righe(QString nome)
{
    // Signed out it throws the session error, before anything is held.
    const QString path = RegistroAnnuale::percorso(nome);
    collezione(nome);
    const std::shared_ptr<Collezione> c = m_collezioni.value(nome);
    for (;;) {
        std::shared_ptr<RestLoads::detail::Entry<bool>> volo;
        if (!c->letta) {
            volo = c->volo ? c->volo : avvia(nome, path);
        } else if (c->voloDocumenti) {
            volo = c->voloDocumenti;
        } else if (!c->daAggiornare.isEmpty()) {
            volo = std::make_shared<RestLoads::detail::Entry<bool>>();
            c->voloDocumenti = volo;
            c->inLettura = std::exchange(c->daAggiornare, {});
            QStringList ids(c->inLettura.cbegin(), c->inLettura.cend());
            ids.sort();
            qDebug().noquote() << "[anno tenuto] rileggo" << ids.size() << "documenti di" << nome;
            leggiDocumenti(c, volo, path, std::move(ids));
        } else {
            break;
        }
        // Named, not a temporary of the co_await: g++ 12 destroys those twice.
        RestLoads::detail::Awaiter<bool> attesa{std::move(volo)};
        co_await attesa;
        // Another user since: what this one held is not theirs to see.
        if (m_collezioni.value(nome) != c)
            co_return co_await righe(nome);
    }
    // A copy named here: co_return moves from what it is given.
    QMap<QString, ValueMap> tenute = c->righe;
    co_return tenute;
}

std::shared_ptr<RestLoads::detail::Entry<bool>> AnnoTenuto::avvia(const QString& nome, const QString& path)
{
    const std::shared_ptr<Collezione> c = m_collezioni.value(nome);
    auto volo = std::make_shared<RestLoads::detail::Entry<bool>>();
    c->volo = volo;
    ++c->letture;
    // Begun now, it brings them as they are now.
    c->daAggiornare.clear();
    qDebug().noquote() << "[anno tenuto] leggo" << nome;
    leggi(c, volo, path);
    return volo;
}

void AnnoTenuto::anticipa(const QStringList& collezioni)
{
    if (uidCorrente().isEmpty())
        return;
    for (const QString& nome : collezioni) {
        if (!tiene(nome))
            continue;
        const Collezione& c = collezione(nome);
        if (!c.letta && !c.volo)
            avvia(nome, RegistroAnnuale::percorso(nome));
    }
}

QCoro::Task<> AnnoTenuto::letture()
{
    for (;;) {
        std::shared_ptr<RestLoads::detail::Entry<bool>> volo;
        for (const std::shared_ptr<Collezione>& c : std::as_const(m_collezioni))
            if (c->volo && !c->volo->done) {
                volo = c->volo;
                break;
            }
        if (!volo)
            co_return;
        // Named, not a temporary of the co_await: g++ 12 destroys those twice.
        RestLoads::detail::Awaiter<bool> attesa{std::move(volo)};
        try {
            co_await attesa;
        } catch (...) {
            // Its reader sees the failure; here only its end matters.
        }
    }
}

void AnnoTenuto::scritti(const QStringList& paths, const QList<RestWritten>& documents)
{
    if (m_uid.isEmpty() || m_collezioni.isEmpty())
        return;
    if (paths.isEmpty()) {
        // A server function's writes, not known one by one.
        for (const std::shared_ptr<Collezione>& c : std::as_const(m_collezioni))
            c->daRileggere();
        return;
    }
    for (auto it = m_collezioni.constBegin(); it != m_collezioni.constEnd(); ++it) {
        const QString radice = QStringLiteral("users/") + m_uid + u'/' + it.key() + u'/';
        Collezione& c = **it;
        for (const QString& p : paths) {
            // Only the collection's own documents: a subcollection's are no row of it.
            if (!p.startsWith(radice) || p.indexOf(u'/', radice.size()) >= 0)
                continue;
            const auto doc = std::find_if(documents.begin(), documents.end(),
                                          [&p](const RestWritten& w) { return w.path == p; });
            if (doc == documents.end()) {
                // One already to be read again (a function named it) is read again, after this write.
                const QString id = p.mid(radice.size());
                if (c.letta && (c.daAggiornare.contains(id) || c.inLettura.contains(id)))
                    c.daAggiornare.insert(id);
                else
                    c.daRileggere();
                continue;
            }
            if (c.volo)
                c.durante.append(*doc);
            else if (c.letta)
                c.applica(*doc);
            if (c.voloDocumenti)
                c.duranteDocumenti.append(*doc);
        }
    }
}

QCoro::Task<quint64> AnnoTenuto::versione(QString collezione)
{
    // The rows are awaited only to be sure they are in; their copy shares the held ones.
    const QMap<QString, ValueMap> tenute = co_await righe(collezione);
    Q_UNUSED(tenute);
    const std::shared_ptr<Collezione> c = m_collezioni.value(collezione);
    co_return c ? c->versione : 0;
}

quint64 AnnoTenuto::versioneTenuta(const QString& collezione) const
{
    const std::shared_ptr<Collezione> c = m_collezioni.value(collezione);
    return c && c->letta ? c->versione : 0;
}

std::shared_ptr<const void> AnnoTenuto::derivato(const QString& collezione, const QString& chiave,
                                                 quint64 versione) const
{
    const std::shared_ptr<Collezione> c = m_collezioni.value(collezione);
    if (!c || !c->letta || c->versione != versione)
        return nullptr;
    return c->derivati.value(chiave);
}

void AnnoTenuto::tieni(const QString& collezione, const QString& chiave, quint64 versione,
                       const std::shared_ptr<const void>& valore)
{
    const std::shared_ptr<Collezione> c = m_collezioni.value(collezione);
    if (c && c->letta && c->versione == versione)
        c->derivati.insert(chiave, valore);
}

int AnnoTenuto::confronta(const Value& a, const Value& b)
{
    const int ra = rango(a);
    const int rb = rango(b);
    if (ra != rb)
        return segno(ra, rb);
    switch (ra) {
    case 1:
        return segno(a.toBool(), b.toBool());
    case 2:
        if (a.isInt() && b.isInt())
            return segno(a.toInt(), b.toInt());
        return segno(a.toDouble(), b.toDouble());
    case 3: {
        const std::optional<RestTimestamp> ta = a.toTimestamp();
        const std::optional<RestTimestamp> tb = b.toTimestamp();
        if (!ta || !tb)
            return segno(ta.has_value(), tb.has_value());
        if (ta->seconds() != tb->seconds())
            return segno(ta->seconds(), tb->seconds());
        return segno(ta->nanos(), tb->nanos());
    }
    case 4:
        return segno(a.stringView().compare(b.stringView()), 0);
    case 8: {
        const ValueList& la = a.toList();
        const ValueList& lb = b.toList();
        for (qsizetype i = 0; i < std::min(la.size(), lb.size()); ++i)
            if (const int c = confronta(la.at(i), lb.at(i)); c != 0)
                return c;
        return segno(la.size(), lb.size());
    }
    default:
        return 0;
    }
}

QCoro::Task<QList<ValueMap>> AnnoTenuto::query(QString collezione, QList<RestWhere> where,
                                               std::optional<QString> orderBy, bool descending,
                                               std::optional<int> limit)
{
    const bool pesabile = std::all_of(where.begin(), where.end(),
                                      [](const RestWhere& w) {
                                          return confrontoSemplice(w.op) && !w.field.contains(u'.');
                                      }) &&
                          !(orderBy && orderBy->contains(u'.'));
    if (!tiene(collezione) || !pesabile) {
        const QString path = RegistroAnnuale::percorso(collezione);
        co_return co_await RestBackend::instance().db().query(path, where, orderBy, descending, limit);
    }
    const QMap<QString, ValueMap> tutte = co_await righe(collezione);

    // Cut here: a hop to a pooled thread and back costs every open of a screen more than the
    // cut itself, which is at most a few milliseconds of a year held.
    co_return taglia(tutte, where, orderBy, descending, limit);
}
