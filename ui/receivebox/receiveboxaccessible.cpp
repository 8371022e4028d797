// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "ui/receivebox/receiveboxaccessible.h"

#include <QAccessibleWidget>
#include <algorithm>
#include <climits>
#include <utility>

#include "ui/receivebox/receivebox.h"

namespace ui {
namespace {

int toInt(qsizetype n)
{
    return static_cast<int>(std::min<qsizetype>(n, INT_MAX));
}

QAccessibleInterface *receiveBoxFactory(const QString & /*className*/, QObject *object)
{
    if (auto *box = qobject_cast<ReceiveBox *>(object))
        return new ReceiveBoxAccessible(box);
    return nullptr;
}

QAccessible::UpdateHandler installedUpdateHandler()
{
    // Qt has no getter for it: installing hands back the one installed
    // before, which goes straight back.
    const QAccessible::UpdateHandler handler = QAccessible::installUpdateHandler(nullptr);
    QAccessible::installUpdateHandler(handler);
    return handler;
}

} // namespace

void attachAccessibility(ReceiveBox *box)
{
    QAccessible::installFactory(receiveBoxFactory); // a second install is ignored
    new ReceiveBoxAnnouncer(box);
}

bool accessibilityListening()
{
    return QAccessible::isActive() || installedUpdateHandler() != nullptr;
}

void announce(QAccessibleEvent &event)
{
    if (QAccessible::isActive())
        QAccessible::updateAccessibility(&event);
    else if (const QAccessible::UpdateHandler handler = installedUpdateHandler())
        handler(&event);
}

// ---- The interface -------------------------------------------------------------

ReceiveBoxAccessible::ReceiveBoxAccessible(ReceiveBox *box)
    : QAccessibleWidget(box, QAccessible::EditableText)
{}

ReceiveBox *ReceiveBoxAccessible::box() const
{
    return static_cast<ReceiveBox *>(widget());
}

QString ReceiveBoxAccessible::text(QAccessible::Text t) const
{
    // The name comes from the label whose buddy the box is, as for a line edit.
    if (t == QAccessible::Value)
        return box()->wholeText();
    return QAccessibleWidget::text(t);
}

QAccessible::State ReceiveBoxAccessible::state() const
{
    // Read-only, so not editable; its text can be selected.
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    s.selectableText = true;
    return s;
}

void *ReceiveBoxAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

void ReceiveBoxAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0)
        return;
    // -1 for both when nothing is selected, as a line edit says.
    *startOffset = toInt(box()->selectionStart());
    *endOffset = toInt(box()->selectionStart() + box()->selectionLength());
}

int ReceiveBoxAccessible::selectionCount() const
{
    return box()->hasSelectedText() ? 1 : 0;
}

void ReceiveBoxAccessible::addSelection(int startOffset, int endOffset)
{
    // One selection only: a new one replaces it.
    setSelection(0, startOffset, endOffset);
}

void ReceiveBoxAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        box()->deselect();
}

void ReceiveBoxAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        box()->setSelection(startOffset, endOffset - startOffset);
}

int ReceiveBoxAccessible::cursorPosition() const
{
    return toInt(box()->cursorPosition());
}

void ReceiveBoxAccessible::setCursorPosition(int position)
{
    box()->setCursorPosition(position);
}

QString ReceiveBoxAccessible::text(int startOffset, int endOffset) const
{
    const qsizetype n = box()->length();
    const qsizetype end = endOffset == -1 ? n : endOffset;
    const qsizetype start = std::max(startOffset, 0);
    return end <= start ? QString() : box()->textSlice(start, end - start);
}

int ReceiveBoxAccessible::characterCount() const
{
    return toInt(box()->length());
}

int ReceiveBoxAccessible::resolved(int offset) const
{
    if (offset == -2)
        return cursorPosition();
    if (offset == -1)
        return characterCount();
    return offset;
}

// The text is one line. Words are the box's own: runs of hex digits, any
// other character a word of its own; the received text is all hex digits,
// so it is one word and one sentence, as the desktop's text boundaries also
// find. As in a line edit, lines, paragraphs and "no boundary" are the whole
// text, at the end of the text included; a character, word or sentence
// starts before the end.
ReceiveBoxAccessible::Item ReceiveBoxAccessible::itemAt(int offset,
                                                        QAccessible::TextBoundaryType type) const
{
    const int n = characterCount();
    if (n == 0 || offset < 0 || offset > n)
        return {};
    switch (type) {
    case QAccessible::CharBoundary:
        return offset < n ? Item{offset, offset + 1} : Item{};
    case QAccessible::WordBoundary: {
        if (offset == n)
            return {};
        const auto [first, end] = box()->wordAround(offset);
        return {toInt(first), toInt(end)};
    }
    case QAccessible::SentenceBoundary:
        return offset < n ? Item{0, n} : Item{};
    case QAccessible::ParagraphBoundary:
    case QAccessible::LineBoundary:
    case QAccessible::NoBoundary:
        return {0, n};
    }
    return {};
}

QString ReceiveBoxAccessible::itemText(Item item, int *startOffset, int *endOffset) const
{
    *startOffset = item.first;
    *endOffset = item.end;
    return item.first < 0 ? QString() : text(item.first, item.end);
}

QString ReceiveBoxAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                           int *startOffset, int *endOffset) const
{
    return itemText(itemAt(resolved(offset), boundaryType), startOffset, endOffset);
}

QString ReceiveBoxAccessible::textBeforeOffset(int offset,
                                               QAccessible::TextBoundaryType boundaryType,
                                               int *startOffset, int *endOffset) const
{
    // The last item that ends at or before offset.
    const int at = resolved(offset);
    Item item;
    if (at > 0 && boundaryType != QAccessible::ParagraphBoundary
        && boundaryType != QAccessible::LineBoundary && boundaryType != QAccessible::NoBoundary) {
        item = itemAt(at - 1, boundaryType);
        if (item.end > at)
            item = item.first > 0 ? itemAt(item.first - 1, boundaryType) : Item{};
    }
    return itemText(item, startOffset, endOffset);
}

QString ReceiveBoxAccessible::textAfterOffset(int offset,
                                              QAccessible::TextBoundaryType boundaryType,
                                              int *startOffset, int *endOffset) const
{
    // The item that starts where the one at offset ends.
    const int n = characterCount();
    const Item here = itemAt(resolved(offset), boundaryType);
    const Item item = here.first >= 0 && here.end < n ? itemAt(here.end, boundaryType) : Item{};
    return itemText(item, startOffset, endOffset);
}

QRect ReceiveBoxAccessible::characterRect(int offset) const
{
    QRect r = box()->characterRect(offset);
    if (!r.isEmpty())
        r.moveTo(box()->mapToGlobal(r.topLeft()));
    return r;
}

int ReceiveBoxAccessible::offsetAtPoint(const QPoint &point) const
{
    return toInt(box()->characterAt(box()->mapFromGlobal(point)));
}

void ReceiveBoxAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // As a line edit does it: the caret brings the range into view, its end
    // first so that as much of it as fits is shown.
    box()->setCursorPosition(endIndex);
    box()->setCursorPosition(startIndex);
}

QString ReceiveBoxAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    // One font, one colour: no attributes.
    *startOffset = *endOffset = offset;
    return {};
}

// ---- Announcements -------------------------------------------------------------

ReceiveBoxAnnouncer::ReceiveBoxAnnouncer(ReceiveBox *box) : QObject(box), m_box(box)
{
    connect(box, &ReceiveBox::painted, this, &ReceiveBoxAnnouncer::announceShown);
    connect(box, &ReceiveBox::aboutToClear, this, &ReceiveBoxAnnouncer::announceClear);
    connect(box, &ReceiveBox::cursorPositionChanged, this, [this] { m_caretMoved = true; });
    connect(box, &ReceiveBox::selectionChanged, this, [this] { m_selectionChanged = true; });
}

void ReceiveBoxAnnouncer::announceShown()
{
    const qsizetype n = m_box->length();
    const bool caretMoved = std::exchange(m_caretMoved, false);
    const bool selectionChanged = std::exchange(m_selectionChanged, false);
    const qsizetype from = std::exchange(m_announced, n);
    if (!accessibilityListening())
        return;
    if (n > from) {
        // What a reader can use is what is in view at the end, and readers
        // pass over longer insertions anyway: only the last characters
        // appended are sent, at their place.
        const qsizetype told = std::min(n - from, kMostCharactersTold);
        QAccessibleTextInsertEvent inserted(m_box, toInt(n - told),
                                            m_box->textSlice(n - told, told));
        announce(inserted);
    }
    const int caret = toInt(m_box->cursorPosition());
    if (caretMoved) {
        QAccessibleTextCursorEvent moved(m_box, caret);
        announce(moved);
    }
    if (selectionChanged) {
        const qsizetype start = m_box->hasSelectedText() ? m_box->selectionStart() : caret;
        QAccessibleTextSelectionEvent selected(m_box, toInt(start),
                                               toInt(start + m_box->selectionLength()));
        selected.setCursorPosition(caret);
        announce(selected);
    }
}

void ReceiveBoxAnnouncer::announceClear()
{
    const qsizetype told = std::exchange(m_announced, 0);
    if (told == 0 || !accessibilityListening())
        return;
    // Everything goes: the event says so without carrying the text.
    QAccessibleTextRemoveEvent removed(m_box, 0, QString());
    announce(removed);
}

} // namespace ui
