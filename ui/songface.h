// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Which installed face draws 宋体, the face the window is designed in.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace ui {

// The design's face (GB2312). Where no font of that name is installed it is
// mapped to a Song-style face that is (installSongFace()).
inline const QString kSongFamily = QStringLiteral("宋体");

// Faces that stand in for 宋体, best first: Song faces whose Latin letters
// and digits are half-width and whose line is one em high, the metrics the
// window's geometry was drawn for; Noto Serif CJK SC (wider Latin, a taller
// line) only after them.
const QStringList &songFacePreference();

// The face for 宋体 among the installed families: 宋体 itself, else the first
// of songFacePreference(), else any Chinese serif face, else any face with
// Simplified Chinese. Empty when no installed face has Chinese at all.
// chineseFamilies are the families that cover Simplified Chinese.
QString chooseSongFace(const QStringList &families, const QStringList &chineseFamilies);

// chooseSongFace() over the fonts installed on this system.
QString songFace();

// The window's Latin letters and digits were drawn half as wide as a Chinese
// character. In a face whose Latin is wider (Noto Serif CJK and most
// fallbacks), font narrowed by a horizontal stretch until each of texts is
// no wider than that; font itself where they all are (the Arphic faces).
QFont fitToHalfWidth(QFont font, const QStringList &texts);

// Maps 宋体 to songFace() for every font resolved from now on. Once per
// process, before the window is built.
void installSongFace();

} // namespace ui
