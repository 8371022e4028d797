// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Every text the window shows fits where the window puts it, in the font the
// control resolves to: each list entry in its list's edit field, each caption
// inside its control, the widest address and ID digit inside their boxes. The
// baud options do not draw over one another, the closed port list shows the
// whole entry selected, and the address and ID boxes centre their digits.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QTest>

#include "privatefonts.h"
#include "recordingprompter.h"
#include "ui/appearance.h"
#include "ui/mainwindow.h"
#include "ui/receivebox/receivebox.h"
#include "ui/textbox.h"

namespace {

// QLineEdit keeps this many pixels clear at each side of its contents.
constexpr int kLineEditSideMargin = 2;
// The common style draws a list's current entry one pixel inside the field.
constexpr int kListLabelInset = 1;

QRect listLabelArea(const QComboBox *list)
{
    QStyleOptionComboBox option;
    option.initFrom(list);
    option.editable = false;
    option.frame = true;
    option.subControls = QStyle::SC_All;
    const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                      QStyle::SC_ComboBoxEditField, list);
    return field.adjusted(kListLabelInset, 0, -kListLabelInset, 0);
}

QStyleOptionButton buttonOption(const QAbstractButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    return option;
}

QRect textBoxArea(const QWidget *box)
{
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
    option.features = QStyleOptionFrame::None;
    QRect r = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
    if (auto *edit = qobject_cast<const QLineEdit *>(box))
        r = r.marginsRemoved(edit->textMargins());
    return r.adjusted(kLineEditSideMargin, 0, -kLineEditSideMargin, 0);
}

QRect groupTitleArea(const QGroupBox *frame)
{
    QStyleOptionGroupBox option;
    option.initFrom(frame);
    option.text = frame->title();
    option.lineWidth = 1;
    option.textAlignment = frame->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    return frame->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel,
                                          frame);
}

// Where the control draws its text, in its own coordinates, as its style
// computes it.
QRect textArea(const QWidget *control)
{
    if (auto *list = qobject_cast<const QComboBox *>(control))
        return listLabelArea(list);
    if (auto *option = qobject_cast<const QRadioButton *>(control)) {
        const QStyleOptionButton o = buttonOption(option);
        return option->style()->subElementRect(QStyle::SE_RadioButtonContents, &o, option);
    }
    if (auto *button = qobject_cast<const QPushButton *>(control)) {
        const QStyleOptionButton o = buttonOption(button);
        return button->style()->subElementRect(QStyle::SE_PushButtonContents, &o, button);
    }
    if (auto *label = qobject_cast<const QLabel *>(control))
        return label->contentsRect();
    if (qobject_cast<const QGroupBox *>(control))
        return control->rect();
    return textBoxArea(control);
}

// The widest of texts in font.
QString widest(const QStringList &texts, const QFont &font)
{
    const QFontMetrics metrics(font);
    QString best;
    for (const QString &t : texts) {
        if (metrics.horizontalAdvance(t) > metrics.horizontalAdvance(best))
            best = t;
    }
    return best;
}

QStringList entries(const QComboBox *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

QRect inDevicePixels(const QRect &r, qreal ratio)
{
    return QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio).toRect();
}

// Columns of the image that hold ink, between rows top and bottom.
QList<int> inkColumns(const QImage &image, int top, int bottom, int left, int right)
{
    QList<int> columns;
    for (int x = left; x <= right; ++x) {
        for (int y = top; y <= bottom; ++y) {
            if (qGray(image.pixel(x, y)) < 128) {
                columns << x;
                break;
            }
        }
    }
    return columns;
}

// How wide the text's ink is, drawn alone and unclipped in font.
int inkWidth(const QString &text, const QFont &font)
{
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(text) + 20, metrics.height() + 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(10, 2 + metrics.ascent(), text);
    painter.end();
    const QList<int> ink = inkColumns(image, 0, image.height() - 1, 0, image.width() - 1);
    return ink.isEmpty() ? 0 : ink.last() - ink.first() + 1;
}

// The checks that hold in any face run in two rows: in the faces installed,
// and on the Noto CJK faces alone, so that a fallback (Noto Serif CJK SC,
// with wider Latin letters and digits) draws the window.
void faceRows()
{
    QTest::addColumn<bool>("arphicHidden");
    QTest::newRow("installed faces") << false;
    QTest::newRow("Arphic faces hidden") << true;
}

// Runs the current check's first row again in a child that cannot see the
// Arphic faces: fontconfig reads its configuration once per process. Empty
// when the child passed in a face other than Arphic's, else what it said.
QString runWithArphicHidden()
{
    const testsupport::PrivateFonts fonts(testsupport::kNotoSerifFiles
                                          + testsupport::kNotoSansFiles);
    if (!fonts.isValid())
        return fonts.error();
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    fonts.start(child, {QStringLiteral("%1:installed faces").arg(QTest::currentTestFunction())});
    if (!child.waitForFinished(60000))
        return QStringLiteral("the child did not finish");
    QString output = QString::fromLocal8Bit(child.readAll());
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return output;
    if (!output.contains(QLatin1String("face: ")) || output.contains(QLatin1String("face: AR PL")))
        return QStringLiteral("not drawn in a fallback face:\n") + output;
    return {};
}

} // namespace

class TestTextFits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void textFitsItsControl_data();
    void textFitsItsControl();
    void baudOptionsDoNotTouch_data() { faceRows(); }
    void baudOptionsDoNotTouch();
    void closedPortListShowsTheWholeEntry_data() { faceRows(); }
    void closedPortListShowsTheWholeEntry();
    void digitsAreCentred_data();
    void digitsAreCentred();
    void boldBoxesDrawBold();

private:
    RecordingPrompter::Log m_log;
    std::unique_ptr<ui::MainWindow> m_window;
};

void TestTextFits::initTestCase()
{
    ui::installApplicationLook(*qApp);
    m_window = std::make_unique<ui::MainWindow>(std::make_unique<RecordingPrompter>(m_log));
    m_window->setEndProgram([] {});
    m_window->show();
    m_window->controls().Frm_Cmd_02->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestTextFits::textFitsItsControl_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    auto row = [](const QString &control, const QString &text) {
        QTest::newRow(qPrintable(control + QLatin1Char(' ') + text)) << control << text;
    };
    ui::Controls &c = m_window->controls();
    for (QComboBox *list : {c.Combo_CKH, c.Combo_BTL, c.Combo_SJW, c.Combo_TZW}) {
        for (const QString &entry : entries(list))
            row(list->objectName(), entry);
    }
    for (QAbstractButton *button : m_window->findChildren<QAbstractButton *>())
        row(button->objectName(), button->text());
    for (QLabel *label : m_window->findChildren<QLabel *>()) {
        if (label != c.Label8)
            row(label->objectName(), label->text());
    }
    row(QStringLiteral("Label8"), QStringLiteral("端口已关闭！"));
    row(QStringLiteral("Label8"), QStringLiteral("端口已打开..."));
    for (QGroupBox *frame : m_window->findChildren<QGroupBox *>())
        row(frame->objectName(), frame->title());

    QStringList addresses;
    for (int a = 1; a <= 254; ++a)
        addresses << QStringLiteral("%1").arg(a, 3, 10, QLatin1Char('0'));
    QStringList digits;
    for (int d = 0; d <= 9; ++d)
        digits << QString::number(d);
    const QFont boxFont = c.Txt_Adr_01->font();
    row(QStringLiteral("Txt_Adr_01"), widest(addresses, boxFont));
    row(QStringLiteral("Txt_Adr_02"), widest(addresses, boxFont));
    for (int k = 1; k <= 15; ++k)
        row(c.Txt_ID(k)->objectName(), widest(digits, c.Txt_ID(k)->font()));
    // The send and receive texts scroll sideways; their line must show whole.
    row(QStringLiteral("Txt_Send"), QStringLiteral("0F"));
    row(QStringLiteral("Rev_Data"), QStringLiteral("0F"));
}

void TestTextFits::textFitsItsControl()
{
    QFETCH(QString, control);
    QFETCH(QString, text);
    QWidget *w = m_window->findChild<QWidget *>(control);
    QVERIFY2(w, qPrintable(control));
    if (control == QLatin1String("Label8"))
        ui::setPortStateText(m_window->controls(), text);
    QRect area = textArea(w);
    // One line of text: its advance, and the font's line without leading.
    const QFontMetrics metrics(w->font());
    const QSize needed(metrics.size(Qt::TextShowMnemonic, text).width(), metrics.height());
    if (auto *frame = qobject_cast<QGroupBox *>(w)) {
        // The title's own rectangle must lie on the frame and hold the title.
        const QRect title = groupTitleArea(frame);
        QVERIFY2(area.contains(title), qPrintable(control + ": title outside its frame"));
        area = title;
    }
    const QString why = QStringLiteral("%1: \"%2\" needs %3 × %4 px, has %5 × %6 px in %7")
                            .arg(control, text)
                            .arg(needed.width())
                            .arg(needed.height())
                            .arg(area.width())
                            .arg(area.height())
                            .arg(QFontInfo(w->font()).family());
    QVERIFY2(needed.width() <= area.width() && needed.height() <= area.height(), qPrintable(why));
    if (control == QLatin1String("Label8")) {
        // The label sizes itself to its caption.
        QCOMPARE(w->size(), w->sizeHint());
    }
}

void TestTextFits::baudOptionsDoNotTouch()
{
    QFETCH(bool, arphicHidden);
    if (arphicHidden) {
        const QString failure = runWithArphicHidden();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        return;
    }
    qInfo("face: %s", qPrintable(QFontInfo(m_window->controls().Txt_Opt[0]->font()).family()));
    // Each option draws its indicator and its caption; the caption is cut
    // off at the option's own edge.
    QList<QRect> drawn;
    for (QRadioButton *option : m_window->controls().Txt_Opt) {
        const QStyleOptionButton o = buttonOption(option);
        QStyle *style = option->style();
        const QRect indicator = style->subElementRect(QStyle::SE_RadioButtonIndicator, &o, option);
        const QRect contents = style->subElementRect(QStyle::SE_RadioButtonContents, &o, option);
        const QRect whole =
            style->itemTextRect(QFontMetrics(option->font()), contents,
                                Qt::AlignLeft | Qt::AlignVCenter, true, option->text());
        // Whole inside the option: a caption cut off reads as another rate.
        QVERIFY2(whole.right() <= option->rect().right(),
                 qPrintable(QStringLiteral("%1 ends at %2 of %3 px")
                                .arg(option->text())
                                .arg(whole.right() + 1)
                                .arg(option->width())));
        const QRect caption = whole.intersected(option->rect());
        drawn << (indicator | caption).translated(option->pos());
    }
    for (int i = 0; i < drawn.size(); ++i) {
        for (int j = i + 1; j < drawn.size(); ++j) {
            // A pixel apart at least: parts that meet read as one.
            const bool touch = drawn[i].adjusted(-1, 0, 1, 0).intersects(drawn[j]);
            QVERIFY2(!touch,
                     qPrintable(QStringLiteral("Txt_Opt(%1) and Txt_Opt(%2)").arg(i).arg(j)));
        }
    }
}

void TestTextFits::closedPortListShowsTheWholeEntry()
{
    QFETCH(bool, arphicHidden);
    if (arphicHidden) {
        const QString failure = runWithArphicHidden();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        return;
    }
    QComboBox *list = m_window->controls().Combo_CKH;
    qInfo("face: %s", qPrintable(QFontInfo(list->font()).family()));
    const QRect area = listLabelArea(list);
    for (int i = 0; i < list->count(); ++i) {
        list->setCurrentIndex(i);
        const QImage image = list->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const qreal ratio = image.devicePixelRatio();
        const QRect px = inDevicePixels(area, ratio);
        const QList<int> ink = inkColumns(image, px.top(), px.bottom(), px.left(), px.right());
        QFont font = list->font();
        font.setPointSizeF(font.pointSizeF() * ratio);
        const int shown = ink.isEmpty() ? 0 : ink.last() - ink.first() + 1;
        QVERIFY2(shown == inkWidth(list->itemText(i), font),
                 qPrintable(QStringLiteral("%1 shows %2 px of %3")
                                .arg(list->itemText(i))
                                .arg(shown)
                                .arg(inkWidth(list->itemText(i), font))));
    }
    list->setCurrentIndex(0);
}

void TestTextFits::digitsAreCentred_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::newRow("address 254") << "Txt_Adr_01"
                                 << "254";
    QTest::newRow("address 001") << "Txt_Adr_02"
                                 << "001";
    QTest::newRow("ID digit 1") << "Txt_ID(1)"
                                << "1";
    QTest::newRow("ID digit 8") << "Txt_ID(15)"
                                << "8";
}

void TestTextFits::digitsAreCentred()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    auto *edit = m_window->findChild<QLineEdit *>(box);
    QVERIFY(edit);
    const QString before = edit->text();
    edit->setText(text);
    const QImage image = edit->grab().toImage().convertToFormat(QImage::Format_RGB32);
    edit->setText(before);
    const qreal ratio = image.devicePixelRatio();
    const QRect area = textBoxArea(edit);
    const QRect px = inDevicePixels(area, ratio);
    const QList<int> ink = inkColumns(image, px.top(), px.bottom(), px.left(), px.right());
    QVERIFY(!ink.isEmpty());
    const int leftGap = ink.first() - px.left();
    const int rightGap = px.right() - ink.last();
    // The glyphs' own side bearings differ by a pixel or two.
    QVERIFY2(qAbs(leftGap - rightGap) <= 3 * ratio,
             qPrintable(QStringLiteral("%1 px left, %2 px right").arg(leftGap).arg(rightGap)));
}

void TestTextFits::boldBoxesDrawBold()
{
    // Where the face has no bold of its own, the bold is drawn heavier.
    const QFont bold = m_window->controls().Txt_Adr_01->font();
    QFont regular = bold;
    regular.setWeight(QFont::Normal);
    auto ink = [](const QFont &font) {
        QImage image(80, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(4, 30, QStringLiteral("254"));
        painter.end();
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        return dark;
    };
    QVERIFY2(ink(bold) > ink(regular) * 5 / 4,
             qPrintable(QStringLiteral("%1 against %2").arg(ink(bold)).arg(ink(regular))));
}

QTEST_MAIN(TestTextFits)
#include "tst_text_fits.moc"
