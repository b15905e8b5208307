// The local backend under load: the company year of the seed generator, the
// newest-50 query alone, then many clients replaying the requests the application
// itself sends as each screen opens (captured once through the recording proxy:
// bench/data/carico_richieste.json, see bench_anno_azienda --cattura), while a
// writer changes a document of the queried collections once a second, so answers
// kept from before a write must not be given after it. Every answer is checked:
// its status, its count of documents, its first document as it was read alone,
// and each written document's last acknowledged change. Latencies, errors,
// throughput, the backend's resident memory over time and the machine's yardstick.
//
//   bench_backend_carico [--secondi 60] [--client 50] [--fatture 10000] [--scritture-ms 1000]
//                        [--taglie 1000,10000,50000] [--backend EXE] [--richieste FILE]
#include "metro.h"
#include "bench_support.h"
#include "core/json.h"
#include "core/value.h"
#include "localbackend/seed/anno_azienda.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <bit>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

const char* const kEmail = AnnoAzienda::kEmail;
const char* const kPassword = AnnoAzienda::kPassword;
const char* const kUid = AnnoAzienda::kLocalId;
const char* const kProject = "demo-brivana";
constexpr int kAnno = 2026;

QTextStream out(stdout);

QString binDir()
{
    return QStringLiteral(BRIVANA_BIN_DIR);
}

// The company year of the seed generator, written once per size.
QString seme(const QString& cartella, int fatture, QString* fonte)
{
    const QString path = cartella + QStringLiteral("/anno-%1.json").arg(fatture);
    *fonte = QStringLiteral("the company year of %1 invoices").arg(fatture);
    QString errore;
    if (!QFileInfo::exists(path) && !AnnoAzienda::scrivi(fatture, path, &errore)) {
        out << "the seed was not written: " << errore << Qt::endl;
        return {};
    }
    return path;
}

// The backend program on a free port of loopback, its log in a file beside its data.
class Server
{
public:
    bool avvia(const QString& exe, const QString& dati, const QString& semeFile)
    {
        m_log = dati + QStringLiteral(".log");
        m_p.setStandardErrorFile(m_log);
        m_p.start(exe, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), dati,
                        QStringLiteral("--seed"), semeFile});
        QElapsedTimer t;
        t.start();
        QByteArray letto;
        while (t.elapsed() < 600000 && m_p.state() != QProcess::NotRunning) {
            m_p.waitForReadyRead(200);
            letto += m_p.readAllStandardOutput();
            const qsizetype at = letto.indexOf("listening on http://127.0.0.1:");
            if (at >= 0 && letto.indexOf('\n', at) > 0) {
                m_port = letto.mid(at + 30, letto.indexOf('\n', at) - at - 30).trimmed().toUShort();
                m_avvioMs = t.elapsed();
                return m_port != 0;
            }
        }
        QFile log(m_log);
        if (log.open(QIODevice::ReadOnly))
            out << log.readAll().right(2000) << Qt::endl;
        return false;
    }
    ~Server()
    {
        if (m_p.state() != QProcess::NotRunning) {
            m_p.terminate();
            if (!m_p.waitForFinished(20000))
                m_p.kill();
        }
    }
    quint16 port() const { return m_port; }
    qint64 pid() const { return m_p.processId(); }
    qint64 avvioMs() const { return m_avvioMs; }
    // Resident memory in MB, from /proc: all of it, and the part that is the process's
    // own (the rest is the database file as readers map it).
    double rssMb(const char* field = "VmRSS:") const
    {
        QFile f(QStringLiteral("/proc/%1/status").arg(pid()));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.startsWith(field))
                return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
        }
        return 0;
    }
    QString memoria() const
    {
        return QString::number(rssMb(), 'f', 0) + u'/' + QString::number(rssMb("RssAnon:"), 'f', 0);
    }

private:
    QProcess m_p;
    QString m_log;
    quint16 m_port = 0;
    qint64 m_avvioMs = 0;
};

const QByteArray kRiga = "{\"document\":";
const QByteArray kCampo = "bench_giro";

// Where `needle` stands in `body` from `from` up to `to`, -1 where nowhere.
qsizetype trova(const QByteArray& body, QByteArrayView needle, qsizetype from = 0, qsizetype to = -1)
{
    const qsizetype fine = to < 0 ? body.size() : std::min(to, body.size());
    if (from >= fine)
        return -1;
    const void* at = ::memmem(body.constData() + from, size_t(fine - from), needle.data(), size_t(needle.size()));
    return at ? static_cast<const char*>(at) - body.constData() : -1;
}

// Adds where each row of a query's answer begins among s[from, to), the bytes
// arrived so far, and returns where the next look begins. The checks read every
// byte of tens of megabytes an answer for 50 clients on the machine they measure:
// through the C library's search, once the whole body was in, they took more of
// it than the backend's own copies. So each piece is looked at as it arrives,
// while still in the cache, sixteen bytes at once for the row's first, third and
// last character, and only those candidates are compared whole.
qsizetype righeIn(const char* s, qsizetype from, qsizetype to, std::vector<qsizetype>& righe)
{
    const qsizetype k = kRiga.size();
    qsizetype i = from;
    const auto prova = [&](qsizetype at) {
        if (std::memcmp(s + at, kRiga.constData(), size_t(k)) == 0)
            righe.push_back(at);
    };
#ifdef __SSE2__
    const __m128i primo = _mm_set1_epi8('{');
    const __m128i terzo = _mm_set1_epi8('d');
    const __m128i ultimo = _mm_set1_epi8(':');
    const auto carica = [&](qsizetype at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at)); };
    for (; i + 16 + k - 1 <= to; i += 16) {
        const __m128i uguali = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(carica(i), primo),
                                                           _mm_cmpeq_epi8(carica(i + 2), terzo)),
                                             _mm_cmpeq_epi8(carica(i + k - 1), ultimo));
        for (unsigned mask = unsigned(_mm_movemask_epi8(uguali)); mask != 0; mask &= mask - 1)
            prova(i + std::countr_zero(mask));
    }
#endif
    for (; i + k <= to; ++i) {
        if (s[i] == '{')
            prova(i);
    }
    return i;
}

// One keep-alive HTTP/1.1 connection, blocking, as a client of the benchmark.
class Client
{
public:
    explicit Client(quint16 port) : m_port(port) {}
    ~Client() { chiudi(); }

    // The status, 0 when the exchange failed; the body stays in body().
    int invia(const QByteArray& method, const QByteArray& path, const QByteArray& token, const QByteArray& body)
    {
        for (int tentativo = 0; tentativo < 2; ++tentativo) {
            if (m_fd < 0 && !connetti())
                return 0;
            QByteArray req = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
            if (!token.isEmpty())
                req += "Authorization: Bearer " + token + "\r\n";
            if (method == "POST" || !body.isEmpty())
                req += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
            req += "\r\n" + body;
            if (scrivi(req)) {
                const int status = leggi();
                if (status > 0)
                    return status;
            }
            // A keep-alive connection the server closed meanwhile: once more on a new one.
            chiudi();
        }
        return 0;
    }
    const QByteArray& body() const { return m_body; }
    // Where each row of the last answer begins, as for a query's answer.
    const std::vector<qsizetype>& righe() const { return m_righe; }
    // What of the last exchange went into looking for the rows.
    double guardaMs() const { return m_guardaMs; }

private:
    bool connetti()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(m_port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            chiudi();
            return false;
        }
        m_buf.clear();
        return true;
    }
    void chiudi()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    bool scrivi(const QByteArray& data)
    {
        qsizetype done = 0;
        while (done < data.size()) {
            const ssize_t n = ::send(m_fd, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }
    bool riempi()
    {
        char chunk[65536];
        const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        m_buf.append(chunk, n);
        return true;
    }
    int leggi()
    {
        qsizetype fine = -1;
        while ((fine = m_buf.indexOf("\r\n\r\n")) < 0) {
            if (!riempi())
                return 0;
        }
        const QByteArray head = m_buf.left(fine);
        const int status = head.mid(9, 3).toInt();
        qsizetype lunghezza = 0;
        for (const QByteArray& line : head.split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                lunghezza = line.mid(15).trimmed().toLongLong();
        }
        m_buf.remove(0, fine + 4);
        // The body straight into its own buffer: megabytes are not appended chunk by chunk.
        m_body.resize(lunghezza);
        const qsizetype pronti = std::min(lunghezza, m_buf.size());
        std::memcpy(m_body.data(), m_buf.constData(), size_t(pronti));
        m_buf.remove(0, pronti);
        m_righe.clear();
        m_guardaMs = 0;
        // The rows looked for as the body comes, the time of it kept apart: it is the client's, not the backend's.
        const auto guarda = [&](qsizetype from, qsizetype to) {
            const auto t0 = std::chrono::steady_clock::now();
            const qsizetype dopo = righeIn(m_body.constData(), from, to, m_righe);
            m_guardaMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            return dopo;
        };
        qsizetype guardati = guarda(0, pronti);
        qsizetype letti = pronti;
        while (letti < lunghezza) {
            // In pieces that stay in the cache until their rows are found.
            constexpr qsizetype pezzo = 256 * 1024;
            const ssize_t n = ::recv(m_fd, m_body.data() + letti, size_t(std::min(pezzo, lunghezza - letti)), 0);
            if (n <= 0)
                return 0;
            letti += n;
            guardati = guarda(guardati, letti);
        }
        if (head.contains("Connection: close"))
            chiudi();
        return status;
    }

    quint16 m_port;
    int m_fd = -1;
    QByteArray m_buf;
    QByteArray m_body;
    std::vector<qsizetype> m_righe;
    double m_guardaMs = 0;
};

struct Richiesta
{
    QByteArray nome;
    QByteArray method;
    QByteArray path;
    QByteArray body;
};

Richiesta query(const char* nome, const char* collezione, const QByteArray& where, const char* ordine, bool desc,
                int limit = 0)
{
    QByteArray q = QByteArray("{\"structuredQuery\":{\"from\":[{\"collectionId\":\"") + collezione + "\"}]";
    if (!where.isEmpty())
        q += ",\"where\":" + where;
    if (ordine)
        q += QByteArray(",\"orderBy\":[{\"field\":{\"fieldPath\":\"") + ordine + "\"},\"direction\":\"" +
             (desc ? "DESCENDING" : "ASCENDING") + "\"}]";
    if (limit > 0)
        q += ",\"limit\":" + QByteArray::number(limit);
    q += "}}";
    const QByteArray path = QByteArray("/v1/projects/") + kProject + "/databases/(default)/documents/users/" + kUid +
                            ":runQuery";
    return Richiesta{nome, "POST", path, q};
}

Richiesta newest50()
{
    return query("emesse, newest 50", "fatture_emesse", {}, "createdAt", true, 50);
}

// The requests each screen sent as it opened, as the capture holds them.
QList<QList<Richiesta>> schermate(const QString& file, int* fatture)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const ValueMap cattura = Json::parseObject(f.readAll());
    *fatture = int(cattura.value(u"fatture").toInt());
    QList<QList<Richiesta>> out;
    for (const Value& sv : cattura.value(u"schermate").toList()) {
        const ValueMap schermata = sv.toMap();
        QList<Richiesta> richieste;
        for (const Value& rv : schermata.value(u"richieste").toList()) {
            const ValueMap r = rv.toMap();
            const QByteArray target = r.value(u"target").toString().toUtf8();
            // Its name: the screen, then the collection queried or the document read.
            QByteArray cosa = target.mid(target.lastIndexOf('/') + 1);
            const QByteArray body = r.value(u"body").toString().toUtf8();
            const qsizetype id = body.indexOf("\"collectionId\":\"");
            if (id >= 0)
                cosa = body.mid(id + 16, body.indexOf('"', id + 16) - id - 16);
            richieste << Richiesta{schermata.value(u"chiave").toString().toUtf8() + ' ' +
                                       QByteArray::number(richieste.size() + 1) + ' ' + cosa,
                                   r.value(u"method").toString().toLatin1(), target, body};
        }
        out << richieste;
    }
    return out;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(std::lround(p * double(v.size() - 1))))];
}

QByteArray accedi(quint16 port)
{
    Client c(port);
    const QByteArray body = QByteArray("{\"email\":\"") + kEmail + "\",\"password\":\"" + kPassword +
                            "\",\"returnSecureToken\":true}";
    if (c.invia("POST", "/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=bench", {}, body) != 200)
        return {};
    return Json::parseObject(c.body()).value(u"idToken").toString().toLatin1();
}

// The newest-50 query alone, one client, after a few to warm up: each body new
// (spaces added), so that no answer kept from before serves it, and then repeated.
std::pair<double, double> newest50Ms(quint16 port, const QByteArray& token, int* righe)
{
    Client c(port);
    const Richiesta r = newest50();
    std::vector<double> nuove, ripetute;
    for (int i = 0; i < 36; ++i) {
        const bool ripeti = i >= 18;
        const QByteArray body = ripeti ? r.body : QByteArray(r.body).insert(1, QByteArray(i + 1, ' '));
        const auto t0 = std::chrono::steady_clock::now();
        if (c.invia(r.method, r.path, token, body) != 200)
            return {-1, -1};
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() -
                          c.guardaMs();
        if (i >= 3 && !ripeti)
            nuove.push_back(ms);
        else if (i >= 21)
            ripetute.push_back(ms);
    }
    *righe = int(Json::parse(c.body()).toList().size());
    return {percentile(nuove, 0.5), percentile(ripetute, 0.5)};
}

// What an answer holds, told from its bytes without parsing them: the backend
// writes each row of a query as {"document":{"name":...},"readTime":...}.
struct Contenuto
{
    int status = 0;
    int documenti = 0;
    QByteArray primo; // the first document's text
    QByteArray primoNome;
    std::vector<qsizetype> righe; // where each row of a query begins
};

QByteArray nomeIn(const QByteArray& doc)
{
    static const QByteArray testa = "{\"name\":\"";
    if (!doc.startsWith(testa))
        return {};
    return doc.mid(testa.size(), doc.indexOf('"', testa.size()) - testa.size());
}

Contenuto contenuto(int status, const QByteArray& body, const std::vector<qsizetype>& righe, bool query)
{
    Contenuto c;
    c.status = status;
    if (status != 200)
        return c;
    if (!query) {
        c.documenti = 1;
        c.primo = body;
        c.primoNome = nomeIn(body);
        return c;
    }
    c.righe = righe;
    c.documenti = int(c.righe.size());
    if (!c.righe.empty()) {
        const qsizetype inizio = c.righe.front() + kRiga.size();
        c.primo = body.mid(inizio, trova(body, ",\"readTime\":", inizio) - inizio);
        c.primoNome = nomeIn(c.primo);
    }
    return c;
}

// The name of the last document of a query's answer.
QByteArray ultimoNome(const QByteArray& body)
{
    const qsizetype at = body.lastIndexOf(kRiga);
    return at < 0 ? QByteArray() : nomeIn(body.mid(at + kRiga.size(), 4096));
}

QByteArray collezioneDi(const QByteArray& nome)
{
    return nome.left(nome.lastIndexOf('/'));
}

// A document the writer changes, and the last change of it acknowledged.
struct Scritto
{
    QByteArray nome;
    QByteArray path;
    std::atomic<qint64> confermato{0};
};

// The written document's change as an answer gives it (0 before any), -1 when the answer does not hold it.
qint64 giroIn(const QByteArray& body, const std::vector<qsizetype>& righe, const QByteArray& nome)
{
    const QByteArray testa = "{\"name\":\"" + nome + '"';
    // The rows' names share the collection's path: their ids are told apart first.
    const qsizetype coda = std::min<qsizetype>(24, testa.size());
    for (size_t r = 0; r < righe.size(); ++r) {
        const qsizetype at = righe[r] + kRiga.size();
        if (at + testa.size() > body.size() ||
            std::memcmp(body.constData() + at + testa.size() - coda, testa.constData() + testa.size() - coda,
                        size_t(coda)) != 0 ||
            std::memcmp(body.constData() + at, testa.constData(), size_t(testa.size())) != 0)
            continue;
        const qsizetype fine = r + 1 < righe.size() ? righe[r + 1] : body.size();
        const QByteArray chiave = QByteArray('"' + kCampo + "\":{\"integerValue\":\"");
        const qsizetype v = trova(body, chiave, at, fine);
        if (v < 0)
            return 0;
        const qsizetype inizio = v + chiave.size();
        return body.mid(inizio, body.indexOf('"', inizio) - inizio).toLongLong();
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    BancoMetro::stampa();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto arg = [&](const char* name, const QString& fallback) {
        const qsizetype at = args.indexOf(QString::fromLatin1(name));
        return at >= 0 && at + 1 < args.size() ? args[at + 1] : fallback;
    };
    const int secondi = arg("--secondi", QStringLiteral("60")).toInt();
    const int clienti = arg("--client", QStringLiteral("50")).toInt();
    const int fatture = arg("--fatture", QStringLiteral("10000")).toInt();
    const QString exe = arg("--backend", binDir() + QStringLiteral("/brivana-local-backend"));
    const int scritturaMs = arg("--scritture-ms", QStringLiteral("1000")).toInt();
    const QString fileRichieste = arg("--richieste", QStringLiteral(BRIVANA_BENCH_DATA "/carico_richieste.json"));
    int fattureCattura = 0;
    const QList<QList<Richiesta>> mix = schermate(fileRichieste, &fattureCattura);
    if (mix.isEmpty()) {
        out << "no requests in " << fileRichieste << Qt::endl;
        return 1;
    }
    if (fattureCattura != fatture)
        out << "note: the requests were captured at " << fattureCattura << " invoices, the year here has " << fatture
            << Qt::endl;
    QList<int> taglie;
    for (const QString& t : arg("--taglie", QString::number(fatture)).split(u',', Qt::SkipEmptyParts))
        taglie << t.toInt();

    QTemporaryDir cartella;
    cartella.setAutoRemove(!args.contains(QStringLiteral("--tieni")));
    out << "backend: " << exe << Qt::endl;
    for (const int n : taglie) {
        QString fonte;
        const QString s = seme(cartella.path(), n, &fonte);
        Server server;
        if (s.isEmpty() || !server.avvia(exe, cartella.filePath(QStringLiteral("dati-%1").arg(n)), s)) {
            out << "the backend did not start on " << fonte << Qt::endl;
            return 1;
        }
        const QByteArray token = accedi(server.port());
        int righe = 0;
        const auto [nuova, ripetuta] = token.isEmpty() ? std::pair{-1.0, -1.0}
                                                       : newest50Ms(server.port(), token, &righe);
        out << "newest-50 query, " << fonte << ": " << QString::number(nuova, 'f', 2)
            << " ms (median of 15, each body new), " << QString::number(ripetuta, 'f', 2) << " ms repeated (" << righe
            << " rows; seeded and started in " << server.avvioMs() << " ms, resident " << server.memoria()
            << " MB all/own)" << Qt::endl;
    }

    QString fonte;
    const QString s = seme(cartella.path(), fatture, &fonte);
    Server server;
    if (s.isEmpty() || !server.avvia(exe, cartella.filePath(QStringLiteral("carico")), s)) {
        out << "the backend did not start on " << fonte << Qt::endl;
        return 1;
    }
    const QByteArray token = accedi(server.port());
    if (token.isEmpty()) {
        out << "sign-in failed" << Qt::endl;
        return 1;
    }
    {
        // The first open of a session on a backend just started: the list's queries of the year sent at once,
        // each on its own connection, as the application sends them; the time to each answer's last byte.
        const QList<Richiesta>& lista = mix.first();
        std::vector<double> ms(size_t(lista.size()), -1);
        std::vector<std::thread> insieme;
        const auto t0 = std::chrono::steady_clock::now();
        for (qsizetype i = 0; i < lista.size(); ++i) {
            insieme.emplace_back([&, i] {
                Client c(server.port());
                const Richiesta& r = lista[i];
                if (c.invia(r.method, r.path, token, r.body) == 200)
                    ms[size_t(i)] =
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() -
                        c.guardaMs();
            });
        }
        for (std::thread& t : insieme)
            t.join();
        out << "a backend just started, the first screen's requests at once, last byte of each:";
        for (qsizetype i = 0; i < lista.size(); ++i)
            out << "  " << lista[i].nome << ' ' << QString::number(ms[size_t(i)], 'f', 1) << " ms";
        out << Qt::endl;
    }
    // Each request's answer as it was read alone, before any write: what every answer under load must hold.
    QMap<QByteArray, Contenuto> attesi;
    {
        // Each request alone first: what it costs without company.
        out << "each request alone, one client, medians of 5: read from the store (each body new), then repeated:"
            << Qt::endl;
        Client c(server.port());
        QSet<QByteArray> visti;
        const auto tempo = [&](const Richiesta& r, const QByteArray& body) {
            const auto t0 = std::chrono::steady_clock::now();
            c.invia(r.method, r.path, token, body);
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() -
                   c.guardaMs();
        };
        for (const QList<Richiesta>& schermata : mix) {
            for (const Richiesta& r : schermata) {
                if (visti.contains(r.nome))
                    continue;
                visti.insert(r.nome);
                std::vector<double> nuove, ripetute;
                for (int i = 0; i < 6; ++i) {
                    // A GET has no body to vary: each of its reads is its own.
                    const double ms = tempo(r, r.body.isEmpty() ? r.body
                                                                : QByteArray(r.body).insert(1, QByteArray(i + 1, ' ')));
                    if (i > 0)
                        nuove.push_back(ms);
                }
                for (int i = 0; i < 5; ++i)
                    ripetute.push_back(tempo(r, r.body));
                attesi.insert(r.nome, contenuto(c.invia(r.method, r.path, token, r.body), c.body(), c.righe(),
                                                r.method == "POST"));
                out << "  " << r.nome.leftJustified(22)
                    << QString::number(percentile(nuove, 0.5), 'f', 1).rightJustified(8) << " ms "
                    << QString::number(percentile(ripetute, 0.5), 'f', 1).rightJustified(7) << " ms  "
                    << QString::number(double(c.body().size()) / 1e6, 'f', 2).rightJustified(6) << " MB "
                    << QString::number(attesi.value(r.nome).documenti).rightJustified(6) << " documents" << Qt::endl;
            }
        }
    }
    // One document of each collection queried, the last of an answer (not the first, which is compared whole).
    std::vector<std::unique_ptr<Scritto>> scritti;
    {
        Client c(server.port());
        QSet<QByteArray> collezioni;
        for (const QList<Richiesta>& schermata : mix) {
            for (const Richiesta& r : schermata) {
                if (r.method != "POST" || c.invia(r.method, r.path, token, r.body) != 200)
                    continue;
                const QByteArray nome = ultimoNome(c.body());
                if (nome.isEmpty() || nome == attesi.value(r.nome).primoNome || collezioni.contains(collezioneDi(nome)))
                    continue;
                collezioni.insert(collezioneDi(nome));
                auto s = std::make_unique<Scritto>();
                s->nome = nome;
                s->path = "/v1/" + nome + "?updateMask.fieldPaths=" + kCampo;
                scritti.push_back(std::move(s));
            }
        }
    }
    out << "load: " << clienti << " clients for " << secondi << " s on " << fonte << ", each opening one of the "
        << mix.size() << " screens at random and sending its captured requests in turn; "
        << "a write every " << scritturaMs << " ms to one of " << scritti.size()
        << " documents of the queried collections" << Qt::endl;

    std::atomic<bool> fine{false};
    std::atomic<qint64> errori{0};
    std::atomic<qint64> erroriContenuto{0};
    std::atomic<qint64> erroriFreschezza{0};
    std::atomic<qint64> scritture{0};
    std::mutex lock;
    std::vector<double> tempiScrittura;
    QStringList primiErrori;
    std::thread scrittore([&] {
        Client client(server.port());
        qint64 giro = 0;
        while (!fine.load() && !scritti.empty()) {
            const auto prossima = std::chrono::steady_clock::now() + std::chrono::milliseconds(scritturaMs);
            while (!fine.load() && std::chrono::steady_clock::now() < prossima)
                std::this_thread::sleep_for(std::chrono::milliseconds(std::min(scritturaMs, 50)));
            if (fine.load())
                break;
            Scritto& s = *scritti[size_t(giro % qint64(scritti.size()))];
            ++giro;
            const QByteArray body = "{\"fields\":{\"" + kCampo + "\":{\"integerValue\":\"" + QByteArray::number(giro) +
                                    "\"}}}";
            const auto t0 = std::chrono::steady_clock::now();
            const int status = client.invia("PATCH", s.path, token, body);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() -
                              client.guardaMs();
            const std::lock_guard g(lock);
            tempiScrittura.push_back(ms);
            if (status == 200) {
                s.confermato.store(giro);
                ++scritture;
            } else {
                ++errori;
                if (primiErrori.size() < 5)
                    primiErrori << QStringLiteral("write of %1: status %2").arg(QString::fromUtf8(s.nome)).arg(status);
            }
        }
    });
    std::atomic<qint64> byte{0};
    std::vector<double> tutte;
    QMap<QByteArray, std::vector<double>> perNome;
    std::vector<std::thread> fili;
    for (int c = 0; c < clienti; ++c) {
        fili.emplace_back([&, c] {
            Client client(server.port());
            QRandomGenerator caso(quint32(c + 1));
            std::vector<double> mieTutte;
            while (!fine.load()) {
                const QList<Richiesta>& schermata = mix[int(caso.bounded(mix.size()))];
                for (qsizetype i = 0; i < schermata.size() && !fine.load(); ++i) {
                    const Richiesta& r = schermata[i];
                    std::vector<qint64> confermati;
                    for (const auto& s : scritti)
                        confermati.push_back(s->confermato.load());
                    const auto t0 = std::chrono::steady_clock::now();
                    const int status = client.invia(r.method, r.path, token, r.body);
                    const double ms =
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() -
                        client.guardaMs();
                    // The answer as read alone, but for the documents written since; each of those as last
                    // acknowledged.
                    const Contenuto atteso = attesi.value(r.nome);
                    const Contenuto letto = contenuto(status, client.body(), client.righe(), r.method == "POST");
                    QString errore;
                    if (letto.status != atteso.status)
                        errore = QStringLiteral("status %1, alone %2").arg(letto.status).arg(atteso.status);
                    else if (letto.documenti != atteso.documenti)
                        errore = QStringLiteral("%1 documents, alone %2").arg(letto.documenti).arg(atteso.documenti);
                    else if (letto.primoNome != atteso.primoNome)
                        errore = QStringLiteral("first document %1, alone %2")
                                     .arg(QString::fromUtf8(letto.primoNome), QString::fromUtf8(atteso.primoNome));
                    bool scrittoPrimo = false;
                    for (size_t k = 0; k < scritti.size() && errore.isEmpty(); ++k) {
                        const Scritto& s = *scritti[k];
                        scrittoPrimo = scrittoPrimo || s.nome == letto.primoNome;
                        if (collezioneDi(s.nome) != collezioneDi(letto.primoNome))
                            continue;
                        const qint64 visto = giroIn(client.body(), letto.righe, s.nome);
                        if (visto >= 0 && visto < confermati[k]) {
                            ++erroriFreschezza;
                            errore = QStringLiteral("%1 as of write %2, write %3 was acknowledged before the request")
                                         .arg(QString::fromUtf8(s.nome))
                                         .arg(visto)
                                         .arg(confermati[k]);
                        }
                    }
                    if (errore.isEmpty() && !scrittoPrimo && letto.primo != atteso.primo)
                        errore = QStringLiteral("first document %1 differs from the one read alone")
                                     .arg(QString::fromUtf8(letto.primoNome));
                    if (!errore.isEmpty()) {
                        ++errori;
                        if (status == atteso.status)
                            ++erroriContenuto;
                        const std::lock_guard g(lock);
                        if (primiErrori.size() < 5)
                            primiErrori << QString::fromUtf8(r.nome) + QStringLiteral(": ") + errore;
                    }
                    byte += client.body().size();
                    mieTutte.push_back(ms);
                    const std::lock_guard g(lock);
                    perNome[r.nome].push_back(ms);
                }
            }
            const std::lock_guard g(lock);
            tutte.insert(tutte.end(), mieTutte.begin(), mieTutte.end());
        });
    }
    QElapsedTimer t;
    t.start();
    out << "resident memory of the backend every 5 s, MB (all/own): " << server.memoria();
    out.flush();
    while (t.elapsed() < qint64(secondi) * 1000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<qint64>(5000, secondi * 1000 - t.elapsed())));
        out << ' ' << server.memoria();
        out.flush();
    }
    out << Qt::endl;
    fine.store(true);
    for (std::thread& f : fili)
        f.join();
    const double durata = double(t.elapsed()) / 1000.0;
    scrittore.join();
    out << "requests: " << tutte.size() << ", errors: " << errori.load() << ", throughput "
        << QString::number(double(tutte.size()) / durata, 'f', 1) << " requests/s, "
        << QString::number(double(byte.load()) / durata / 1e6, 'f', 1) << " MB/s answered" << Qt::endl;
    out << "answers checked: " << erroriContenuto.load() << " with other content than read alone (of them "
        << erroriFreschezza.load() << " older than an acknowledged write); writes: " << scritture.load() << ", p50 "
        << QString::number(percentile(tempiScrittura, 0.5), 'f', 1) << " ms, p99 "
        << QString::number(percentile(tempiScrittura, 0.99), 'f', 1) << " ms" << Qt::endl;
    for (const QString& e : primiErrori)
        out << "  error: " << e << Qt::endl;
    out << "latency: p50 " << QString::number(percentile(tutte, 0.5), 'f', 1) << " ms, p99 "
        << QString::number(percentile(tutte, 0.99), 'f', 1) << " ms, max "
        << QString::number(percentile(tutte, 1.0), 'f', 1) << " ms (goal: p99 <= 250 ms, no error: "
        << (percentile(tutte, 0.99) <= 250 && errori.load() == 0 ? "met" : "MISSED") << ")" << Qt::endl;
    for (auto it = perNome.cbegin(); it != perNome.cend(); ++it)
        out << "  " << it.key().leftJustified(22) << " n " << QString::number(it.value().size()).rightJustified(6)
            << "  p50 " << QString::number(percentile(it.value(), 0.5), 'f', 1).rightJustified(8) << " ms  p99 "
            << QString::number(percentile(it.value(), 0.99), 'f', 1).rightJustified(8) << " ms" << Qt::endl;
    return errori.load() == 0 ? 0 : 2;
}
