/*
 * Fills the struct's function pointers by looking up exported names in a library opened at run
 * time. load clears the error text first, because resolve writes to it only while it is empty and
 * so reports the first missing name. After a false result some pointers may be set and others
 * null.
 */
#include "shell/engine_library.h"

namespace {
template <typename F> bool resolve(QLibrary& lib, const char* name, F& slot, QString* error)
{
    // The cast takes its type from the slot, so the compiler cannot notice a name paired with the
    // wrong member.
    slot = reinterpret_cast<F>(lib.resolve(name));
    if (!slot && error->isEmpty())
        *error = QStringLiteral("simbolo mancante: %1").arg(QLatin1String(name));
    return slot != nullptr;
}
} // namespace

bool EngineLibrary::load(QLibrary& lib, QString* error)
{
    error->clear();
    if (!lib.load()) {
        *error = lib.errorString();
        return false;
    }
    bool ok = true;
    // `&=` does not short-circuit: the later names are still looked up after one is missing.
    ok &= resolve(lib, "BvEngineCreate", engineCreate, error);
    ok &= resolve(lib, "BvEngineDestroy", engineDestroy, error);
    ok &= resolve(lib, "BvViewControllerCreate", controllerCreate, error);
    ok &= resolve(lib, "BvViewControllerDestroy", controllerDestroy, error);
    ok &= resolve(lib, "BvViewControllerGetEngine", controllerEngine, error);
    ok &= resolve(lib, "BvViewControllerGetView", controllerView, error);
    ok &= resolve(lib, "BvViewControllerForceRedraw", forceRedraw, error);
    ok &= resolve(lib, "BvViewGetNativeWindow", nativeWindow, error);
    ok &= resolve(lib, "BvEngineGetRegistrarForPlugin", registrarFor, error);
    ok &= resolve(lib, "BvPluginRegistrarRegister", registerWith, error);
    ok &= resolve(lib, "BvEngineSetNextFrameCallback", setNextFrameCallback, error);
    ok &= resolve(lib, "BvGetDpiForMonitor", dpiForMonitor, error);
    return ok;
}
