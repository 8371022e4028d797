#include "ui/receivebox.h"

#include <limits>

namespace ui {

ReceiveBox::ReceiveBox(QWidget *parent) : TextBox(parent)
{
    // QLineEdit silently cuts text beyond 32,767 characters by default.
    setMaxLength(std::numeric_limits<int>::max());
}

void ReceiveBox::append(QByteArrayView ascii)
{
    if (ascii.isEmpty())
        return;
    setText(text() + QString::fromLatin1(ascii));
}

} // namespace ui
