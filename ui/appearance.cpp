// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "ui/appearance.h"

#include <QApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QTranslator>

#include "art/artwork.h"
#include "ui/controltable.h"
#include "ui/picturebutton.h"
#include "ui/songface.h"
#include "ui/windowstyle.h"

namespace ui {
namespace {

// The hand cursor every control that shows one shares, made on first use
// (46 controls each making their own cost some 0.8 ms of the start) and let
// go with the application: a cursor is a GUI object and must not outlive it.
const QCursor &sharedHandCursor()
{
    static QCursor *cursor = nullptr;
    if (!cursor) {
        cursor = new QCursor(artwork::handCursor());
        qAddPostRoutine([] {
            delete cursor;
            cursor = nullptr;
        });
    }
    return *cursor;
}

bool showsHand(Kind kind)
{
    switch (kind) {
    case Kind::PushButton:
    case Kind::PictureButton:
    case Kind::OptionButton:
    case Kind::VScrollBar:
    case Kind::DropDownList:
    case Kind::PortList:
        return true;
    default:
        return false;
    }
}

} // namespace

QFont songFont(FontStyle style)
{
    // The stand-in by name, where 宋体 has one: a font asked for by a family
    // that is not installed has fontconfig list fallbacks for it first.
    const QStringList standIns = QFont::substitutes(kSongFamily);
    QFont font(standIns.isEmpty() ? kSongFamily : standIns.first());
    font.setStyleHint(QFont::Serif);
    switch (style) {
    case FontStyle::Song12Bold:
        font.setPointSizeF(12);
        font.setWeight(QFont::Bold);
        break;
    case FontStyle::Song10_5:
        font.setPointSizeF(10.5);
        font.setWeight(QFont::Normal);
        break;
    case FontStyle::Default:
        font.setPointSizeF(9);
        font.setWeight(QFont::Normal);
        break;
    }
    return font;
}

void installApplicationLook(QApplication &app)
{
    installSongFace();
    // The style first, then the font: every widget, box, tooltip and menu
    // from now on is made in the window's face.
    QApplication::setStyle(new WindowStyle);
    QApplication::setFont(songFont(FontStyle::Default));

    // The tool speaks Chinese whatever the user's locale: Qt's own texts too.
    auto *translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_zh_CN"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    else
        delete translator;
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

void startApplication(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("alarm-tester"));
    QGuiApplication::setDesktopFileName(QStringLiteral("alarm-tester"));
    installApplicationLook(app);
}

void applyAppearance(QWidget *control, const ControlRow &row)
{
    // The window's own font comes from the window; only the others are set,
    // and an option whose caption the face draws wider than the design's
    // half-width digits is narrowed to fit.
    const QFont base = songFont(row.font);
    const QFont font = row.kind == Kind::OptionButton ? fitToHalfWidth(base, {row.caption}) : base;
    if (row.font != FontStyle::Default || font != base)
        control->setFont(font);
    if (showsHand(row.kind))
        control->setCursor(sharedHandCursor());
    if (auto *box = qobject_cast<QLineEdit *>(control))
        box->setAlignment(row.alignment);
    if (row.textColour.isValid()) {
        QPalette p = control->palette();
        p.setColor(QPalette::WindowText, row.textColour);
        control->setPalette(p);
    }
    if (auto *button = qobject_cast<PictureButton *>(control))
        button->setPicture(artwork::exitDoorPicture());
    if (auto *label = qobject_cast<QLabel *>(control)) {
        label->setAutoFillBackground(false);
        // The caption from the label's top edge, as the design places it a
        // little below its field's top; QLabel would centre it.
        label->setAlignment((row.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
    }
}

} // namespace ui
