/*
 * Builds refusals as ApiErrors with fixed pairs of HTTP status and status name, and writes an
 * error as a JSON body. The number alone does not tell them apart: invalidArgument() and
 * failedPrecondition() are both 400 and differ only in the name.
 */
#include "localbackend/api_error.h"

#include "core/json.h"

ApiError ApiError::invalidArgument(const QString& message)
{
    return ApiError(400, QStringLiteral("INVALID_ARGUMENT"), message);
}

ApiError ApiError::permissionDenied()
{
    return ApiError(403, QStringLiteral("PERMISSION_DENIED"), QStringLiteral("Missing or insufficient permissions."));
}

ApiError ApiError::unauthenticated()
{
    return ApiError(401, QStringLiteral("UNAUTHENTICATED"),
                    QStringLiteral("Request had invalid authentication credentials. Expected OAuth 2 access token, "
                                   "login cookie or other valid authentication credential."));
}

ApiError ApiError::notFound(const QString& message)
{
    return ApiError(404, QStringLiteral("NOT_FOUND"), message);
}

ApiError ApiError::alreadyExists(const QString& message)
{
    return ApiError(409, QStringLiteral("ALREADY_EXISTS"), message);
}

ApiError ApiError::failedPrecondition(const QString& message)
{
    return ApiError(400, QStringLiteral("FAILED_PRECONDITION"), message);
}

// The code written here does not set the status of the HTTP reply: whoever sends the body passes
// httpStatus() along separately.
QByteArray googleErrorBody(const ApiError& error)
{
    return Json::write(ValueMap{
        {"error", ValueMap{{"code", error.httpStatus()}, {"message", error.message()}, {"status", error.status()}}}});
}
