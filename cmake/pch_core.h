#pragma once
// Headers most files of every layer include, parsed once per build instead of
// once per file. Guarded, so a file that cannot use the compiled form still
// builds from the text.
#include <QByteArray>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#if __has_include(<QCoroTask>)
#include <QCoroTask>
#endif

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "core/errors.h"
#include "core/value.h"
