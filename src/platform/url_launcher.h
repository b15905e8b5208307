#pragma once

#include <QList>
#include <QUrl>

// Opens web pages, mail and messaging links in the system's handlers.
class UrlLauncher
{
public:
    virtual ~UrlLauncher() = default;
    virtual bool open(const QUrl& url) = 0;
};

class DesktopUrlLauncher : public UrlLauncher
{
public:
    bool open(const QUrl& url) override;
};

class RecordingUrlLauncher : public UrlLauncher
{
public:
    bool open(const QUrl& url) override
    {
        opened << url;
        return succeed;
    }
    QList<QUrl> opened;
    bool succeed = true;
};
