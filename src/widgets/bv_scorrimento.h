#pragma once

class QScrollArea;
class QWidget;

// A vertically scrolling, frameless, see-through area around `dentro`, so the
// page's background shows behind the content.
QScrollArea* bvScorrimento(QWidget* dentro);
