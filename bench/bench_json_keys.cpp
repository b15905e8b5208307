// Parses JSON objects of growing numbers of keys and prints the time per key:
// with the map's index it stays flat as the object grows.
#include "metro.h"
#include "core/json.h"

#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>

int main()
{
    BancoMetro::stampa();
    QTextStream out(stdout);
    for (const int keys : {1000, 10000, 50000, 120000, 200000}) {
        QByteArray text = "{";
        for (int i = 0; i < keys; ++i)
            text += (i ? ",\"k" : "\"k") + QByteArray::number(i) + "\":" + QByteArray::number(i);
        text += '}';
        double best = 1e9;
        for (int round = 0; round < 5; ++round) {
            QElapsedTimer t;
            t.start();
            const ValueMap m = Json::parseObject(text);
            best = std::min(best, t.nsecsElapsed() / 1e6);
            if (m.size() != keys || m.value(QString(u"k" + QString::number(keys - 1))).toInt() != keys - 1)
                qFatal("wrong map");
        }
        out << "parse " << keys << " keys (" << text.size() / 1e6 << " MB): " << best << " ms, " << best * 1e6 / keys
            << " ns per key\n";
    }
    return 0;
}
