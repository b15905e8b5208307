/*
 * Keeps callable functions in two hashes. A slow function is entered in both, so find also answers
 * for its name, while findSlow tells whether its work can be split from the finish.
 */
#include "localbackend/functions/function_registry.h"

void FunctionRegistry::add(const QString& name, Handler handler)
{
    m_handlers.insert(name, handler);
}

const FunctionRegistry::Handler* FunctionRegistry::find(const QString& name) const
{
    // The pointer leads into the hash itself, so adding another function may leave it dangling.
    const auto it = m_handlers.constFind(name);
    return it == m_handlers.constEnd() ? nullptr : &it.value();
}

void FunctionRegistry::addSlow(const QString& name, SlowHandler handler)
{
    m_slow.insert(name, handler);
    // Called directly (in-process, or by another function) it runs all at once.
    m_handlers.insert(name, [handler](FunctionContext& context, const Value& data) {
        return handler(context, data)(context);
    });
}

void FunctionRegistry::addPure(const QString& name, std::function<Value(const Value& data)> handler)
{
    // The handler runs in the slow part; the finish only hands back the captured result.
    addSlow(name, [handler](FunctionContext&, const Value& data) -> Finish {
        const Value result = handler(data);
        return [result](FunctionContext&) { return result; };
    });
}

const FunctionRegistry::SlowHandler* FunctionRegistry::findSlow(const QString& name) const
{
    const auto it = m_slow.constFind(name);
    return it == m_slow.constEnd() ? nullptr : &it.value();
}
