#pragma once

#include "core/value.h"

// Plain values to Firestore's typed-value JSON and back, for functions that
// write or read documents the way a client would.
namespace TypedValue {

// Whole numbers integerValue, reals doubleValue, texts stringValue, date-times
// timestampValue, lists arrayValue (a list inside a list is not a Firestore value
// and throws BrivanaError), maps mapValue.
Value tipizzato(const Value& semplice);
// The fields of a document from a plain map.
ValueMap campi(const ValueMap& semplice);
// Back to plain: timestamps as date-times in UTC, references and bytes as texts.
Value semplice(const Value& tipizzato);
ValueMap mappaSemplice(const ValueMap& campi);

} // namespace TypedValue
