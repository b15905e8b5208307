#include "shell/host_arguments.h"

#include <QString>

std::vector<std::string> entryArguments(int argc, char** argv)
{
    std::vector<std::string> out;
    for (int i = 1; i < argc; ++i) {
        // The process gets bytes in the locale's encoding; the engine wants UTF-8.
        const QByteArray utf8 = QString::fromLocal8Bit(argv[i]).toUtf8();
        out.emplace_back(utf8.constData(), size_t(utf8.size()));
    }
    return out;
}
