// The receive text: a read-only single-line box that only ever grows at its
// end until it is cleared, and never drops text.
#pragma once

#include <QByteArrayView>
#include <QString>

#include "ui/textbox.h"

namespace ui {

class ReceiveBox : public TextBox
{
    Q_OBJECT
public:
    explicit ReceiveBox(QWidget *parent = nullptr);

    // Appends ASCII text (hex digits) at the end.
    void append(QByteArrayView ascii);
    void clearText() { clear(); }
    QString wholeText() const { return text(); }
};

} // namespace ui
