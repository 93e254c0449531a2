#pragma once

#include <QLabel>

#include "text/gbk_text.h"

class QGroupBox;

// A label whose caption is a link; a click opens the address in the user's
// browser. It lies across the caption of `under` and keeps that caption
// readable (link_label.cpp says how).
QLabel* MakeLink(QWidget* parent, QGroupBox* under, const Text& caption, const Text& address);
