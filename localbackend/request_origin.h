#pragma once

#include "localbackend/api_request.h"

#include <optional>

// Whom a loopback listener answers: requests named for it (Host) and sent by no
// web page or by one of this process's own pages (Origin). A page open in the
// developer's browser, or one that rebinds its own name to 127.0.0.1, gets a refusal.
namespace RequestOrigin {

// A port this process serves pages on, whose origin is its own.
void addOwnPort(quint16 port);
// Nothing when the request may go on; else the answer that refuses it.
std::optional<ApiReply> refusal(const ApiRequest& request, quint16 localPort);

} // namespace RequestOrigin
