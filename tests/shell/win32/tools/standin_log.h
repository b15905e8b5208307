#pragma once

#include <string>

// What the test tools observed, one line per event, appended to the file
// named by BRIVANA_STANDIN_LOG; the Wine tests read it back.
void standinLog(const std::string& line);

// Whether BRIVANA_STANDIN (a comma-separated list) holds flag.
bool standinFlag(const char* flag);

std::string standinHex(const std::string& bytes);
std::string standinUtf8(const wchar_t* text);
