#pragma once

#include "core/value.h"

#include <QtGlobal>

#include <string_view>

// The scalars of the store's typed values as their texts come in a reply.
namespace FirestoreCodec::Scalars {

// An integer's text, white space around it and a leading '+' allowed; 0 when it is not one.
qint64 readInteger(std::string_view s);
// A timestamp's text; null when it is not one.
Value readTimestamp(std::string_view s);

} // namespace FirestoreCodec::Scalars
