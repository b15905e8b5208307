#pragma once

#include <QString>

class Clipboard
{
public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString& text) = 0;
    virtual QString text() const = 0;
};

class SystemClipboard : public Clipboard
{
public:
    void setText(const QString& text) override;
    QString text() const override;
};

class MemoryClipboard : public Clipboard
{
public:
    void setText(const QString& text) override { m_text = text; }
    QString text() const override { return m_text; }

private:
    QString m_text;
};
