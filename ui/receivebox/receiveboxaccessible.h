// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The receive box as assistive tools see it (screen readers, and tools that
// drive the window through AT-SPI or UI Automation): a read-only editable
// text, named by its label, with the text interface a line edit offers, and
// told of appended text, caret moves and selection changes.
//
// Announcements follow the box's paints, not its appends: whatever arrived
// since the last paint goes out as one insertion when it is painted, and
// the caret and selection as they then stand, so a flood costs an assistive
// tool at most one insertion a frame. An insertion carries at most the last
// kMostCharactersTold characters appended, at their place; clearing carries
// no text. Nothing is built or sent while no assistive tool listens.
#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QObject>

namespace ui {

class ReceiveBox;

// Whether an assistive tool listens: the platform's bridge is active, or an
// update handler is installed. Qt hands events to an update handler only
// while a platform bridge is active, so under a platform without one
// (offscreen) an in-process client such as a test or the benchmark would
// hear nothing; announcements go to its handler directly.
bool accessibilityListening();
void announce(QAccessibleEvent &event);

// The receive box's accessible face: a read-only line edit's text interface.
class ReceiveBoxAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit ReceiveBoxAccessible(ReceiveBox *box);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTextInterface. One selection at most, index 0. Offsets are
    // characters; -2 stands for the caret and -1 for the end, as in the
    // accessibility APIs.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int *startOffset, int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int *startOffset, int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

private:
    ReceiveBox *box() const;
    // The item of a boundary type around offset, [first, end); empty when
    // there is none.
    struct Item {
        int first = -1, end = -1;
    };
    Item itemAt(int offset, QAccessible::TextBoundaryType boundaryType) const;
    QString itemText(Item item, int *startOffset, int *endOffset) const;
    int resolved(int offset) const;
};

// Sends the box's announcements, one set after each paint.
class ReceiveBoxAnnouncer : public QObject
{
    Q_OBJECT
public:
    // Readers ignore insertions of more than 1000 characters; a line of the
    // box shows far fewer.
    static constexpr qsizetype kMostCharactersTold = 1000;

    explicit ReceiveBoxAnnouncer(ReceiveBox *box);

private:
    void announceShown();
    void announceClear();

    ReceiveBox *m_box;
    qsizetype m_announced = 0; // characters the tools have been told of
    bool m_caretMoved = false;
    bool m_selectionChanged = false;
};

} // namespace ui
