#pragma once
// The lower layers' headers plus the widget and painting headers of the kit
// and the screens.
#include "pch_core.h"

#if __has_include(<QWidget>)
#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>
#endif
