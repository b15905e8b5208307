#pragma once

#include <QUrl>

// Addresses that come from remote configuration or from a cloud answer: only
// web pages with a host open, so a "javascript:", "file:" or custom-scheme link
// never reaches the system's handlers.
bool urlWebSicuro(const QUrl& url);

// The authorisation page of an outside service carries the user's consent: it
// opens only over https, or over plain http to this machine's own loopback
// address (the local sandbox).
bool urlAutorizzazioneSicuro(const QUrl& url);

// True for "localhost", 127.0.0.0/8 and ::1.
bool hostLoopback(const QString& host);
