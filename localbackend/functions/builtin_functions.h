#pragma once

class FunctionRegistry;

// One line per function file.
void registerDeleteMyAccount(FunctionRegistry& registry);
void registerAssegnaCodiceCliente(FunctionRegistry& registry);
