#pragma once

#include <QStringView>

// How many attributes a start tag may carry, namespace declarations included.
// Checked in one linear pass before a text reaches QXmlStreamReader, whose
// duplicate check is quadratic in a tag's attributes: a file with thousands on
// one element would freeze the reader for minutes, and no invoice has more
// than a handful.
namespace XmlTagBounds {

constexpr int kMostAttributes = 64;
constexpr int kMostNamespaceDeclarations = 32;

// False when some start tag goes past a bound, or the text declares a DTD
// (which the reading refuses anyway). Malformed markup is left to the reader.
bool within(QStringView text);

} // namespace XmlTagBounds
