#pragma once

#include <QString>

// The installed program's version, e.g. "1.0.25" with build "71".
struct AppVersionInfo
{
    QString version;
    QString buildNumber;
    QString full() const { return buildNumber.isEmpty() ? version : version + u'+' + buildNumber; }
};

class AppVersionSource
{
public:
    virtual ~AppVersionSource() = default;
    virtual AppVersionInfo read() const = 0;
};

// What the build stamped into the program.
class BuiltInAppVersion : public AppVersionSource
{
public:
    AppVersionInfo read() const override;
};

class FixedAppVersion : public AppVersionSource
{
public:
    explicit FixedAppVersion(AppVersionInfo info) : m_info(std::move(info)) {}
    AppVersionInfo read() const override { return m_info; }

private:
    AppVersionInfo m_info;
};
