// The port list: says when its popup is about to show, so that its entries
// can be brought up to date just then.
#pragma once

#include <QComboBox>

namespace ui {

class PortList : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    void showPopup() override
    {
        emit aboutToShowPopup();
        QComboBox::showPopup();
    }

signals:
    void aboutToShowPopup();
};

} // namespace ui
