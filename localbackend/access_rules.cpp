#include "localbackend/access_rules.h"

namespace AccessRules {
namespace {

// users/{uid} and everything under it belong to that user alone.
bool ownsUserTree(const Caller& caller, const QStringList& segments)
{
    return caller && !caller->isEmpty() && segments.size() >= 2 && segments[0] == QLatin1StringView("users")
           && segments[1] == *caller;
}

// app_config/{doc}: the seed fills it; signed-in users only read it.
bool isAppConfig(const QStringList& segments, qsizetype depth)
{
    return segments.size() == depth && segments[0] == QLatin1StringView("app_config");
}

} // namespace

bool canRead(const Caller& caller, const QStringList& document)
{
    if (ownsUserTree(caller, document))
        return true;
    return caller && isAppConfig(document, 2);
}

bool canWrite(const Caller& caller, const QStringList& document)
{
    return ownsUserTree(caller, document);
}

bool canQuery(const Caller& caller, const QStringList& collection)
{
    if (ownsUserTree(caller, collection))
        return true;
    return caller && isAppConfig(collection, 1);
}

bool canAccessObject(const Caller& caller, const QString& objectName)
{
    if (!caller || caller->isEmpty())
        return false;
    const QString prefix = QStringLiteral("users/") + *caller + u'/';
    return objectName.startsWith(prefix) && objectName.size() > prefix.size();
}

} // namespace AccessRules
